#include "swf/pagetext.h"

#include "swf/render.h"
#include "swf/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace swf {
namespace {

// Beyond this many picture areas a frame is a heap of tiles, not a page: the rest are not looked at.
constexpr size_t MaxPictureAreas = 2048;
// A picture smaller than this on either side (8 pixels) holds no word worth reading.
constexpr double MinPictureSide = 160;

// Joins area into the list, merging it with every area it overlaps, as often as merging grows it.
void joinArea(std::vector<QRectF> &areas, QRectF area)
{
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = areas.begin(); it != areas.end(); ++it) {
            if (it->intersects(area)) {
                area |= *it;
                areas.erase(it);
                merged = true;
                break;
            }
        }
    }
    areas.push_back(area);
}

class Collector {
public:
    explicit Collector(const Movie &movie)
        : m_movie(movie)
        , m_lookForPictures(!movie.pictures().empty())
    {
    }

    void addList(const DisplayList &list, const QTransform &world, int frame, int nesting)
    {
        for (const auto &[depth, item] : list) {
            if (item.clipDepth || !item.visible)
                continue;
            const Character *c = m_movie.character(item.characterId);
            const QTransform here = item.matrix * world;
            if (const auto *definition = std::get_if<TextDefinition>(c)) {
                if (auto text = m_movie.text(*definition))
                    addText(*text, here);
            } else if (const auto *edit = std::get_if<EditText>(c)) {
                addEditText(*edit, here);
            } else if (const auto *shape = std::get_if<ShapeDefinition>(c); shape && m_lookForPictures) {
                addPictures(*shape, here);
            } else if (const auto *sprite = std::get_if<Sprite>(c); sprite && nesting < MaxNesting) {
                int spriteFrame = spriteFrameAt(sprite->timeline, frame - item.placedFrame);
                addList(displayListAt(sprite->timeline, spriteFrame), here, spriteFrame, nesting + 1);
            }
        }
    }

    FrameLayout layout;

private:
    PlacedChar &add(const QString &text, const QRectF &box, const QTransform &toStage, double height)
    {
        const QRectF onStage = toStage.mapRect(box);
        return layout.chars.emplace_back(
            PlacedChar {text, onStage, onStage.bottom() - height * 0.2, height, TextOrigin::Code, std::nullopt, {}});
    }

    void addText(const Text &text, const QTransform &world)
    {
        const QTransform toStage = text.matrix * world;
        const double scale = std::sqrt(std::abs(toStage.determinant()));
        const int version = m_movie.header().version;
        for (const TextRecord &record : text.records) {
            const Font *font = m_movie.font(record.fontId);
            if (!font)
                continue;
            const double glyphScale = record.height / font->emSquare;
            for (size_t i = 0; i < record.glyphs.size(); ++i) {
                const auto [index, x] = record.glyphs[i];
                if (index >= font->glyphs.size())
                    continue;
                // The last glyph of a record reaches as far as its font advances it, or half its height.
                const double advance = index < font->advances.size() && font->advances[index] > 0
                    ? font->advances[index] * glyphScale
                    : record.height / 2;
                double next = i + 1 < record.glyphs.size() ? record.glyphs[i + 1].second : x + advance;
                QRectF box(x, record.y - record.height * 0.8, std::max(1.0, next - x), record.height);
                QString character =
                    index < font->codes.size() ? characterOf(*font, font->codes[index], version) : QString();
                // A glyph without a real code and without ink can only be a space.
                if (!isRealCode(character))
                    character = font->glyphs[index].isEmpty() ? QStringLiteral(" ") : QString();
                PlacedChar &placed = add(character, box, toStage, record.height * scale);
                placed.glyph = GlyphKey {record.fontId, index};
                placed.glyphToStage = QTransform(glyphScale, 0, 0, glyphScale, x, record.y) * toStage;
            }
        }
    }

    // Edit text is placed as drawn: lines from the top of the field, characters of half the
    // height wide, or the full height for ideographs.
    void addEditText(const EditText &edit, const QTransform &world)
    {
        constexpr double Gutter = 40;
        const double scale = std::sqrt(std::abs(world.determinant()));
        const QStringList lines =
            QString::fromStdString(edit.text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        double y = edit.bounds.yMin + Gutter;
        for (const QString &line : lines) {
            double x = edit.bounds.xMin + Gutter + edit.leftMargin;
            for (QChar c : line) {
                double width = c.unicode() < 0x2E80 ? edit.height / 2 : edit.height;
                add(QString(c), QRectF(x, y, width, edit.height), world, edit.height * scale);
                x += width;
            }
            y += edit.height * 1.15 + edit.leading;
        }
    }

    void addPictures(const ShapeDefinition &definition, const QTransform &world)
    {
        auto shape = m_movie.shape(definition);
        if (!shape)
            return;
        for (const ShapeLayer &layer : shape->layers) {
            for (const auto &[fill, path] : layer.fills) {
                if (fill.kind != FillKind::Bitmap || layout.pictures.size() >= MaxPictureAreas)
                    continue;
                const QRectF area = world.mapRect(path.boundingRect());
                if (area.width() >= MinPictureSide && area.height() >= MinPictureSide)
                    joinArea(layout.pictures, area);
            }
        }
    }

    const Movie &m_movie;
    const bool m_lookForPictures;
};

// Whether the gap between two neighbours of a line is a word break.
bool isWordBreak(const PlacedChar &left, const PlacedChar &right)
{
    const double gap = right.box.left() - left.box.right();
    const bool han =
        !left.text.isEmpty() && !right.text.isEmpty() && isCjk(left.text.back()) && isCjk(right.text.front());
    return gap > (han ? right.height * 1.5 : right.height / 3);
}

} // namespace

bool isCjk(QChar c)
{
    const char16_t u = c.unicode();
    return c.script() == QChar::Script_Han || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
}

bool isRealCode(const QString &character)
{
    if (character.isEmpty())
        return false;
    const char16_t u = character.front().unicode();
    return u >= 0x20 && !(u >= 0x7F && u < 0xA0) && !(u >= 0xE000 && u <= 0xF8FF) && u != 0xFFFD;
}

FrameLayout frameLayout(const Movie &movie, int frame)
{
    frame = std::clamp(frame, 0, std::max(0, movie.frameCount() - 1));
    Collector collector(movie);
    collector.addList(displayListAt(movie.timeline(), frame), QTransform(), frame, 0);
    return std::move(collector.layout);
}

std::vector<TextLine> intoLines(std::vector<PlacedChar> chars)
{
    std::stable_sort(
        chars.begin(), chars.end(), [](const PlacedChar &a, const PlacedChar &b) { return a.baseline < b.baseline; });
    std::vector<std::vector<PlacedChar>> rows;
    for (PlacedChar &p : chars) {
        // A line of large letters does not swallow the small ones just below it.
        if (rows.empty()
            || p.baseline - rows.back().front().baseline > std::min(p.height, rows.back().front().height) / 2)
            rows.emplace_back();
        rows.back().push_back(std::move(p));
    }
    std::vector<TextLine> lines;
    for (auto &row : rows) {
        std::stable_sort(row.begin(), row.end(),
            [](const PlacedChar &a, const PlacedChar &b) { return a.box.left() < b.box.left(); });
        TextLine line;
        for (size_t i = 0; i < row.size(); ++i) {
            const PlacedChar &p = row[i];
            if (i > 0 && isWordBreak(row[i - 1], p) && !line.text.isEmpty() && !line.text.endsWith(' ')) {
                line.text += ' ';
                line.boxes.push_back(QRectF(row[i - 1].box.topRight(), p.box.bottomLeft()).normalized());
                line.origins.push_back(p.origin);
            }
            line.text += p.text;
            line.boxes.insert(line.boxes.end(), size_t(p.text.size()), p.box);
            line.origins.insert(line.origins.end(), size_t(p.text.size()), p.origin);
        }
        if (!line.text.trimmed().isEmpty())
            lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<TextLine> frameText(const Movie &movie, int frame)
{
    return intoLines(std::move(frameLayout(movie, frame).chars));
}

QString joinedText(const std::vector<TextLine> &lines)
{
    QStringList texts;
    for (const TextLine &line : lines)
        texts << line.text;
    return texts.join('\n');
}

} // namespace swf
