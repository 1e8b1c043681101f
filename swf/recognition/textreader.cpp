#include "textreader.h"

#include "render.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace swf::recognition {

namespace {

// Lines of glyphs are drawn with this many pixels to the text height: what the recognizer
// reads best.
constexpr double LineEmPixels = 40;
// A line image is never wider than this; longer lines are drawn smaller.
constexpr int MaxLineImageWidth = 8000;
// Pictures are drawn at this many pixels to a stage pixel (about 216 dpi for a printed page).
constexpr double PicturePixelsPerStagePixel = 3;
constexpr double TwipsPerPixel = 20;
// A picture no taller than this (in stage pixels) holds a few lines at most.
constexpr double SmallPictureHeight = 80;
// Words read in pictures below this confidence are noise of a photograph, not text.
constexpr float MinPictureWordConfidence = 60;

class OverBudget : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one page has spent of its budget.
class Spending {
public:
    explicit Spending(const Budget &budget) : m_budget(budget) {}

    void draw(QSize size)
    {
        m_pixels += int64_t(size.width()) * size.height();
        if (++m_images > m_budget.images)
            throw OverBudget(QStringLiteral("more than %1 lines and pictures to recognize").arg(m_budget.images).toStdString());
        if (m_pixels > m_budget.pixels)
            throw OverBudget(QStringLiteral("more than %1 megapixels to recognize").arg(m_budget.pixels >> 20).toStdString());
    }

private:
    const Budget &m_budget;
    int64_t m_pixels = 0;
    int m_images = 0;
};

bool isCjk(QChar c)
{
    const char16_t u = c.unicode();
    return c.script() == QChar::Script_Han || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
}

bool hasCjk(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isCjk);
}

bool hasLetterOrNumber(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString languagesFor(bool chinese)
{
    return chinese ? QStringLiteral("chi_sim") : QStringLiteral("eng");
}

QImage greyOf(const QImage &image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

using Segment = std::vector<const PlacedChar *>;

// Glyphs of static text in runs along one baseline, split where a gap wider than two text
// heights parts columns of a table: each run is one line image for the recognizer.
std::vector<Segment> segmentsOf(const FrameLayout &layout)
{
    Segment glyphs;
    for (const PlacedChar &c : layout.chars) {
        if (c.glyph)
            glyphs.push_back(&c);
    }
    std::stable_sort(glyphs.begin(), glyphs.end(), [](auto *a, auto *b) { return a->baseline < b->baseline; });
    std::vector<Segment> rows;
    for (const PlacedChar *c : glyphs) {
        if (rows.empty() || c->baseline - rows.back().front()->baseline > std::min(c->height, rows.back().front()->height) / 2)
            rows.emplace_back();
        rows.back().push_back(c);
    }
    std::vector<Segment> segments;
    for (Segment &row : rows) {
        std::stable_sort(row.begin(), row.end(), [](auto *a, auto *b) { return a->box.left() < b->box.left(); });
        for (size_t i = 0; i < row.size(); ++i) {
            if (i == 0 || row[i]->box.left() - row[i - 1]->box.right() > 2 * row[i]->height)
                segments.emplace_back();
            segments.back().push_back(row[i]);
        }
    }
    std::erase_if(segments, [](const Segment &s) {
        return std::none_of(s.begin(), s.end(), [](auto *c) { return c->text.isEmpty(); });
    });
    return segments;
}

const QPainterPath *outlineOf(const Movie &movie, const PlacedChar &c)
{
    const Font *font = movie.font(c.glyph->font);
    return font && c.glyph->index < font->glyphs.size() ? &font->glyphs[c.glyph->index] : nullptr;
}

double overlap(double a0, double a1, double b0, double b1)
{
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

} // namespace

struct TextReader::PageResult {
    std::vector<std::pair<GlyphKey, RecognizedChar>> votes;
    std::vector<PictureChar> pictureChars;
};

TextReader::TextReader(std::shared_ptr<const Movie> movie, QString movieKey, const QString &cacheFolder, Budget budget)
    : m_movie(std::move(movie)),
      m_key(std::move(movieKey)),
      m_cache(cacheFolder.isEmpty() ? std::nullopt : std::optional<RecognitionCache>(cacheFolder)),
      m_budget(budget),
      m_state(m_cache ? m_cache->load(m_key).value_or(MovieRecognition{}) : MovieRecognition{})
{
}

TextReader::~TextReader() = default;

bool TextReader::needsRecognition(const FrameLayout &layout, int frame) const
{
    if (m_state.readFrames.contains(frame))
        return false;
    if (!layout.pictures.empty())
        return true;
    return std::any_of(layout.chars.begin(), layout.chars.end(),
                       [&](const PlacedChar &c) { return c.text.isEmpty() && c.glyph && !m_state.reading(*c.glyph); });
}

PageText TextReader::compose(FrameLayout layout, int frame) const
{
    std::lock_guard lock(m_stateMutex);
    for (PlacedChar &c : layout.chars) {
        if (!c.text.isEmpty() || !c.glyph)
            continue;
        if (auto reading = m_state.reading(*c.glyph)) {
            c.text = *reading;
            c.origin = TextOrigin::Shape;
        }
    }
    if (auto it = m_state.pictureChars.find(frame); it != m_state.pictureChars.end()) {
        for (const PictureChar &p : it->second)
            layout.chars.push_back({p.text, p.box, p.baseline, p.height, TextOrigin::Picture, std::nullopt, {}});
    }
    return {intoLines(std::move(layout.chars)), true, {}};
}

std::optional<PageText> TextReader::knownText(int frame) const
{
    FrameLayout layout = frameLayout(*m_movie, frame);
    {
        std::lock_guard lock(m_stateMutex);
        if (needsRecognition(layout, frame))
            return std::nullopt;
    }
    return compose(std::move(layout), frame);
}

PageText TextReader::read(int frame, const std::atomic_bool *stop)
{
    std::lock_guard readLock(m_readMutex);
    frame = std::clamp(frame, 0, std::max(0, m_movie->frameCount() - 1));
    FrameLayout layout = frameLayout(*m_movie, frame);
    {
        std::lock_guard lock(m_stateMutex);
        if (!needsRecognition(layout, frame))
            return compose(std::move(layout), frame);
    }
    const Deadline deadline(m_budget.time, stop);
    PageResult result;
    try {
        result = recognize(layout, frame, deadline);
    } catch (const std::exception &e) {
        PageText text = compose(std::move(layout), frame);
        text.complete = false;
        text.note = QStringLiteral("recognition gave up, only the codes' text is given: %1").arg(QString::fromStdString(e.what()));
        return text;
    }
    {
        std::lock_guard lock(m_stateMutex);
        for (const auto &[glyph, recognized] : result.votes)
            m_state.vote(glyph, recognized.text, recognized.confidence);
        if (!result.pictureChars.empty())
            m_state.pictureChars[frame] = std::move(result.pictureChars);
        m_state.readFrames.insert(frame);
    }
    PageText text = compose(std::move(layout), frame);
    text.note = keep();
    return text;
}

QString TextReader::keep()
{
    if (!m_cache)
        return {};
    std::unique_lock lock(m_stateMutex);
    const MovieRecognition state = m_state;
    lock.unlock();
    try {
        m_cache->save(m_key, state);
        return {};
    } catch (const std::exception &e) {
        return QStringLiteral("the recognized text is not kept: %1").arg(QString::fromStdString(e.what()));
    }
}

Ocr &TextReader::engine(const QString &languages)
{
    std::unique_ptr<Ocr> &engine = m_engines[languages];
    if (!engine)
        engine = std::make_unique<Ocr>(languages);
    return *engine;
}

TextReader::PageResult TextReader::recognize(const FrameLayout &layout, int frame, const Deadline &deadline)
{
    Spending spending(m_budget);
    PageResult result;
    QString codes;
    for (const PlacedChar &c : layout.chars)
        codes += c.text;
    const bool chinesePage = hasCjk(codes);

    auto checkTime = [&] {
        if (deadline.stopped())
            throw OverBudget("stopped");
        if (deadline.passed())
            throw OverBudget(QStringLiteral("more than %1 s of recognition").arg(m_budget.time.count() / 1000.0).toStdString());
    };

    for (const Segment &segment : segmentsOf(layout)) {
        checkTime();
        // Each glyph's ink on the stage, and the segment drawn in black on white at the size
        // the recognizer reads best.
        double em = 0;
        QRectF area;
        QString segmentCodes;
        std::vector<QRectF> inks(segment.size());
        for (size_t i = 0; i < segment.size(); ++i) {
            const QPainterPath *outline = outlineOf(*m_movie, *segment[i]);
            inks[i] = outline ? segment[i]->glyphToStage.mapRect(outline->boundingRect()) : QRectF();
            area |= inks[i];
            em = std::max(em, segment[i]->height);
            segmentCodes += segment[i]->text;
        }
        if (area.isEmpty() || em <= 0)
            continue;
        area.adjust(-em / 2, -em / 2, em / 2, em / 2);
        const double scale = std::min(LineEmPixels / em, MaxLineImageWidth / area.width());
        const QSize size(std::max(1, int(area.width() * scale)), std::max(1, int(area.height() * scale)));
        spending.draw(size);
        const QTransform stageToImage = QTransform::fromTranslate(-area.left(), -area.top()) * QTransform::fromScale(scale, scale);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            for (const PlacedChar *c : segment) {
                if (const QPainterPath *outline = outlineOf(*m_movie, *c)) {
                    QPainterPath path = (c->glyphToStage * stageToImage).map(*outline);
                    path.setFillRule(Qt::WindingFill);
                    painter.fillPath(path, Qt::black);
                }
            }
        }
        const bool chinese = segmentCodes.trimmed().isEmpty() ? chinesePage : hasCjk(segmentCodes);
        const auto chars = engine(languagesFor(chinese)).read(greyOf(image), Layout::Line, deadline);
        checkTime();
        // Each recognized character goes to the glyph its box overlaps most; a glyph covered
        // by several (a ligature) reads as all of them.
        const QTransform imageToStage = stageToImage.inverted();
        std::vector<RecognizedChar> readings(segment.size());
        std::vector<float> confidence(segment.size(), 100);
        for (const RecognizedChar &r : chars) {
            const QRectF box = imageToStage.mapRect(QRectF(r.box));
            size_t best = segment.size();
            double bestOverlap = 0;
            for (size_t i = 0; i < segment.size(); ++i) {
                const double o = overlap(box.left(), box.right(), inks[i].left(), inks[i].right());
                if (o > bestOverlap) {
                    bestOverlap = o;
                    best = i;
                }
            }
            if (best == segment.size() || bestOverlap < 0.5 * std::min(box.width(), inks[best].width()))
                continue;
            readings[best].text += r.text;
            confidence[best] = std::min(confidence[best], r.confidence);
        }
        for (size_t i = 0; i < segment.size(); ++i) {
            if (segment[i]->text.isEmpty() && !readings[i].text.isEmpty()) {
                readings[i].confidence = confidence[i];
                result.votes.emplace_back(*segment[i]->glyph, readings[i]);
            }
        }
    }

    for (const QRectF &area : layout.pictures) {
        checkTime();
        const QSize wanted(int(area.width() / TwipsPerPixel * PicturePixelsPerStagePixel),
                           int(area.height() / TwipsPerPixel * PicturePixelsPerStagePixel));
        const QSize size = cappedImageSize(wanted);
        spending.draw(size);
        const double scale = double(size.width()) / area.width();
        const QTransform stageToImage = QTransform::fromTranslate(-area.left(), -area.top()) * QTransform::fromScale(scale, scale);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            Renderer(*m_movie).paint(painter, frame, stageToImage);
        }
        const Layout layoutKind = area.height() / TwipsPerPixel <= SmallPictureHeight ? Layout::Block : Layout::Page;
        const auto chars = engine(chinesePage || codes.trimmed().isEmpty() ? QStringLiteral("chi_sim+eng") : QStringLiteral("eng"))
                               .read(greyOf(image), layoutKind, deadline);
        checkTime();
        const QTransform imageToStage = stageToImage.inverted();
        // Words where text records stand are the codes' text, drawn over the picture.
        auto overText = [&](const QRectF &box) {
            return std::any_of(layout.chars.begin(), layout.chars.end(), [&](const PlacedChar &c) { return c.box.intersects(box); });
        };
        for (size_t begin = 0; begin < chars.size();) {
            size_t end = begin;
            QRectF wordBox;
            QString word;
            while (end < chars.size() && chars[end].word == chars[begin].word) {
                wordBox |= imageToStage.mapRect(QRectF(chars[end].box));
                word += chars[end].text;
                ++end;
            }
            if (chars[begin].wordConfidence >= MinPictureWordConfidence && hasLetterOrNumber(word) && !overText(wordBox)) {
                const bool spaceBefore = !result.pictureChars.empty() && begin > 0 && chars[begin - 1].lineBox == chars[begin].lineBox
                                         && !(isCjk(result.pictureChars.back().text.back()) && isCjk(word.front()));
                for (size_t i = begin; i < end; ++i) {
                    const QRectF lineBox = imageToStage.mapRect(QRectF(chars[i].lineBox));
                    const QRectF box = imageToStage.mapRect(QRectF(chars[i].box));
                    const double baseline = imageToStage.map(QPointF(0, chars[i].baseline)).y();
                    if (i == begin && spaceBefore)
                        result.pictureChars.push_back({QStringLiteral(" "), QRectF(result.pictureChars.back().box.topRight(), box.bottomLeft()).normalized(),
                                                       baseline, lineBox.height()});
                    result.pictureChars.push_back({chars[i].text, box, baseline, lineBox.height()});
                }
            }
            begin = end;
        }
    }
    return result;
}

} // namespace swf::recognition
