#include "swf/paper.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace swf {

namespace {

// The text layer's font is made at this size and scaled to each run of characters.
constexpr int LayerEm = 1000;

// A character's box is as high as its text; its baseline lies a fifth of that above the bottom.
double baselineOf(const QRectF &box)
{
    return box.bottom() - box.height() * 0.2;
}

QFont layerFont()
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(LayerEm);
    return font;
}

// A glyph may be stretched or squeezed this much further than the first of its run, so that the
// gap or overlap it leaves stays well under the tenth of a text height viewers read as a space.
constexpr double StretchTolerance = 0.08;

// Characters of one line set together: one height, one baseline, one stretch, all in the layer's
// font.
struct Run {
    std::vector<quint32> glyphs;
    std::vector<QRectF> boxes;
    double stretch = 1; // the glyphs' advances to their boxes' widths
};

class TextLayer {
public:
    TextLayer(QPainter &painter, const QTransform &stageToDevice)
        : m_painter(painter)
        , m_stageToDevice(stageToDevice)
        , m_font(layerFont())
        , m_raw(QRawFont::fromFont(m_font, QFontDatabase::SimplifiedChinese))
    {
    }

    void add(const TextLine &line)
    {
        Run run;
        for (qsizetype i = 0; i < line.text.size(); ++i) {
            const bool pair = line.text[i].isHighSurrogate() && i + 1 < line.text.size();
            const char32_t code =
                pair ? QChar::surrogateToUcs4(line.text[i], line.text[i + 1]) : line.text[i].unicode();
            QRectF box = line.boxes[size_t(i)];
            i += pair ? 1 : 0;
            // No space was read between this character and the next: nor may a viewer see one.
            if (i + 1 < line.text.size() && !line.text[i + 1].isSpace()) {
                const QRectF &next = line.boxes[size_t(i + 1)];
                if (next.left() > box.left() && sameRun(box, next))
                    box.setRight(next.left());
            }
            if (QChar::isSpace(code) || box.height() <= 0) {
                flush(run);
                continue;
            }
            const quint32 glyph = m_raw.isValid() && m_raw.supportsCharacter(code) ? glyphOf(code) : 0;
            if (glyph == 0) {
                flush(run);
                addAlone(QString::fromUcs4(&code, 1), box);
                continue;
            }
            const double stretch = stretchOf(glyph, box);
            if (!run.boxes.empty()
                && (!sameRun(run.boxes.back(), box) || std::abs(stretch / run.stretch - 1) > StretchTolerance))
                flush(run);
            if (run.boxes.empty())
                run.stretch = stretch;
            run.glyphs.push_back(glyph);
            run.boxes.push_back(box);
        }
        flush(run);
    }

private:
    static bool sameRun(const QRectF &a, const QRectF &b)
    {
        const double height = a.height();
        return std::abs(b.height() - height) <= height * 0.01
            && std::abs(baselineOf(b) - baselineOf(a)) <= height * 0.2;
    }

    quint32 glyphOf(char32_t code) const
    {
        const QList<quint32> glyphs = m_raw.glyphIndexesForString(QString::fromUcs4(&code, 1));
        return glyphs.isEmpty() ? 0 : glyphs.front();
    }

    // How much the glyph must be stretched to be as wide as the box.
    double stretchOf(quint32 glyph, const QRectF &box)
    {
        auto [it, added] = m_advances.try_emplace(glyph, 0.0);
        if (added) {
            const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(QList<quint32> {glyph});
            it->second = advances.isEmpty() ? 0.0 : advances.front().x();
        }
        const double advance = it->second * box.height() / LayerEm;
        return advance > 0 ? std::clamp(box.width() / advance, 0.25, 4.0) : 1.0;
    }

    // The run's glyphs stand at their characters' boxes, each about as wide as its box, so that
    // a viewer sees neither gaps nor overlaps where the page has none.
    void flush(Run &run)
    {
        if (run.glyphs.empty())
            return;
        const QList<quint32> indexes(run.glyphs.begin(), run.glyphs.end());
        const double scale = run.boxes.front().height() / LayerEm;
        const double stretch = run.stretch;
        const double baseline = baselineOf(run.boxes.front());
        QList<QPointF> positions;
        for (const QRectF &box : run.boxes)
            positions.append(QPointF(box.left() / (scale * stretch), baseline / scale));
        QGlyphRun glyphs;
        glyphs.setRawFont(m_raw);
        glyphs.setGlyphIndexes(indexes);
        glyphs.setPositions(positions);
        m_painter.setTransform(QTransform::fromScale(scale * stretch, scale) * m_stageToDevice);
        m_painter.drawGlyphRun(QPointF(0, 0), glyphs);
        run = {};
    }

    // A character the layer's font lacks is set in whichever font has it.
    void addAlone(const QString &character, const QRectF &box)
    {
        const double scale = box.height() / LayerEm;
        m_painter.setTransform(QTransform::fromScale(scale, scale) * m_stageToDevice);
        m_painter.setFont(m_font);
        m_painter.drawText(QPointF(box.left() / scale, baselineOf(box) / scale), character);
    }

    QPainter &m_painter;
    const QTransform m_stageToDevice;
    const QFont m_font;
    const QRawFont m_raw;
    std::unordered_map<quint32, double> m_advances; // at LayerEm
};

} // namespace

QSizeF pageSizeInPoints(const Movie &movie)
{
    const Rect &stage = movie.header().stage;
    return QSizeF(std::max(1, stage.width()) / TwipsPerPixel, std::max(1, stage.height()) / TwipsPerPixel);
}

QTransform pageTransform(const Movie &movie, const QRectF &area)
{
    return showAllTransform(movie.header().stage, area.size()) * QTransform::fromTranslate(area.left(), area.top());
}

void drawPage(QPainter &painter, const Renderer &renderer, int frame, const QRectF &area)
{
    const Movie &movie = renderer.movie();
    const Rect &stage = movie.header().stage;
    const QTransform stageToDevice = pageTransform(movie, area);
    const QRectF page(stage.xMin, stage.yMin, stage.width(), stage.height());
    painter.save();
    painter.setTransform(stageToDevice);
    painter.fillRect(page, toQColor(movie.background()));
    // Paper shows the stage and nothing beyond it.
    painter.setClipRect(page, Qt::IntersectClip);
    renderer.paint(painter, frame, stageToDevice);
    painter.restore();
}

void drawTextLayer(QPainter &painter, const std::vector<TextLine> &lines, const QTransform &stageToDevice)
{
    painter.save();
    painter.setPen(QColor(0, 0, 0, 0));
    TextLayer layer(painter, stageToDevice);
    for (const TextLine &line : lines)
        layer.add(line);
    painter.restore();
}

} // namespace swf
