#include "swf/pagetext.h"

#include "swf/render.h"
#include "swf/text.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>

namespace swf {
namespace {

// Beyond this many picture areas a frame is a heap of tiles, not a page: the rest are not looked at.
constexpr size_t MaxPictureAreas = 2048;
// A picture smaller than this on either side (8 pixels) holds no word worth reading.
constexpr double MinPictureSide = 160;
// A gap wider than this many text heights parts a line into pieces: columns, or cells of a table.
constexpr double ColumnGap = 1.2;
// White space down a block at least this many text heights wide may part columns.
constexpr double MinColumnGap = 0.8;
// A line of prose holds at least this many characters.
constexpr size_t MinProseLine = 15;
// A column of an exam paper holds as many options, formulas and short lines as lines of prose, a
// table's cells hardly any line of prose: one piece in this many being prose may make a column.
constexpr size_t ProseShareOfColumn = 4;
// A line of prose ending this many text heights or less from its side's right edge is wrapped.
constexpr double WrappedLineReach = 1.5;
// A column of questions holds at least this many wrapped lines.
constexpr size_t MinWrappedLines = 2;
// At least this share of rows holding pieces on both sides of a gap makes the pieces a table's cells.
constexpr double PairedRowsOfTable = 0.8;
// Cuts within cuts beyond this depth are not looked for: the rest is read row by row.
constexpr int MaxCutDepth = 64;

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
            // A page full of text is looked at further only for its pictures.
            if (layout.cut && !m_lookForPictures)
                return;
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
    // Whether another character is kept; once none is, the layout says it was cut.
    bool roomForMore()
    {
        if (layout.chars.size() < MaxPageChars)
            return true;
        layout.cut = true;
        return false;
    }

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
                if (!roomForMore())
                    return;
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
    // height wide, or the full height for ideographs. Only as much of it is decoded as the page
    // has room for: no UTF-16 unit takes more than three bytes of UTF-8.
    void addEditText(const EditText &edit, const QTransform &world)
    {
        constexpr double Gutter = 40;
        const double scale = std::sqrt(std::abs(world.determinant()));
        const size_t room = MaxPageChars - std::min(MaxPageChars, layout.chars.size());
        const std::string_view decoded = std::string_view(edit.text).substr(0, room * 3 + 3);
        const QStringList lines = QString::fromUtf8(decoded.data(), qsizetype(decoded.size()))
                                      .split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        double y = edit.bounds.yMin + Gutter;
        for (const QString &line : lines) {
            double x = edit.bounds.xMin + Gutter + edit.leftMargin;
            for (QChar c : line) {
                if (!roomForMore())
                    return;
                double width = c.unicode() < 0x2E80 ? edit.height / 2 : edit.height;
                add(QString(c), QRectF(x, y, width, edit.height), world, edit.height * scale);
                x += width;
            }
            y += edit.height * 1.15 + edit.leading;
        }
        if (decoded.size() < edit.text.size())
            layout.cut = true;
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

// The characters stay where they were placed: rows and pieces point at them, so that ordering a
// full page costs a pointer a character, not a copy of each.
using Row = std::vector<const PlacedChar *>;

// Characters along one baseline, top to bottom; each row left to right.
std::vector<Row> rowsOf(const std::vector<PlacedChar> &chars)
{
    Row sorted;
    sorted.reserve(chars.size());
    for (const PlacedChar &p : chars)
        sorted.push_back(&p);
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const PlacedChar *a, const PlacedChar *b) { return a->baseline < b->baseline; });
    std::vector<Row> rows;
    for (const PlacedChar *p : sorted) {
        // A line of large letters does not swallow the small ones just below it.
        if (rows.empty()
            || p->baseline - rows.back().front()->baseline > std::min(p->height, rows.back().front()->height) / 2)
            rows.emplace_back();
        rows.back().push_back(p);
    }
    for (Row &row : rows) {
        std::stable_sort(row.begin(), row.end(),
            [](const PlacedChar *a, const PlacedChar *b) { return a->box.left() < b->box.left(); });
    }
    return rows;
}

// A part of a row between gaps wider than a column gap: a line of one column, or a cell.
struct Piece {
    Row chars;
    QRectF box;
    size_t row; // rows count from the top
};

// Spaces end lines and reach into the gap after them: they neither part nor join pieces. A gap
// is measured against the smaller text beside it, so that a heading does not close a column gap.
std::vector<Piece> piecesOf(const std::vector<Row> &rows)
{
    std::vector<Piece> pieces;
    for (size_t r = 0; r < rows.size(); ++r) {
        double inkHeight = 0; // of the piece's last character with ink
        for (const PlacedChar *placed : rows[r]) {
            const PlacedChar &c = *placed;
            const bool ink = c.text != QStringLiteral(" ");
            if (pieces.empty() || pieces.back().row != r
                || (ink && inkHeight > 0
                    && c.box.left() - pieces.back().box.right() > std::min(c.height, inkHeight) * ColumnGap))
                pieces.push_back({{}, {}, r});
            if (ink) {
                pieces.back().box |= c.box;
                inkHeight = c.height;
            }
            pieces.back().chars.push_back(placed);
        }
    }
    std::erase_if(pieces, [](const Piece &p) { return p.box.isNull(); });
    return pieces;
}

using Pieces = std::vector<const Piece *>;

// Prose fills its column with lines of many letters; a table's cells are short, or figures.
bool isProseLine(const Piece &piece)
{
    const auto letters = std::count_if(piece.chars.begin(), piece.chars.end(),
        [](const PlacedChar *c) { return c->text.isEmpty() || c->text.front().isLetter(); });
    return piece.chars.size() >= MinProseLine && size_t(letters) * 2 >= piece.chars.size();
}

size_t proseLinesOf(const Pieces &pieces)
{
    return size_t(std::count_if(pieces.begin(), pieces.end(), [](const Piece *p) { return isProseLine(*p); }));
}

bool isProse(const Pieces &pieces)
{
    return !pieces.empty() && proseLinesOf(pieces) * 2 >= pieces.size();
}

// Lines of prose that reach the side's right edge: text wrapped from one line to the next, which a
// table's cells hardly ever are.
size_t wrappedLinesOf(const Pieces &pieces)
{
    double right = 0;
    for (const Piece *p : pieces)
        right = std::max(right, p->box.right());
    return size_t(std::count_if(pieces.begin(), pieces.end(), [&](const Piece *p) {
        return isProseLine(*p) && p->box.right() >= right - WrappedLineReach * p->box.height();
    }));
}

// Cells of a table stand side by side in rows: most rows holding a piece on one side of the gap
// hold one on the other.
bool rowsPairAcross(const Pieces &before, const Pieces &after)
{
    std::set<size_t> rowsBefore, rowsAfter, rows;
    for (const Piece *p : before)
        rowsBefore.insert(p->row);
    for (const Piece *p : after)
        rowsAfter.insert(p->row);
    std::set_union(
        rowsBefore.begin(), rowsBefore.end(), rowsAfter.begin(), rowsAfter.end(), std::inserter(rows, rows.end()));
    const auto paired = std::count_if(
        rows.begin(), rows.end(), [&](size_t row) { return rowsBefore.contains(row) && rowsAfter.contains(row); });
    return double(paired) >= PairedRowsOfTable * double(rows.size());
}

// Whether a gap down a block parts two columns. Prose on both sides does. An exam paper's columns
// hold as many options, formulas and short lines as lines of prose: some prose on both sides parts
// them too, unless the two sides pair row by row as a table's cells do and neither holds text
// wrapped along its lines.
bool partsColumns(const Pieces &before, const Pieces &after)
{
    if (isProse(before) && isProse(after))
        return true;
    auto someProse = [](const Pieces &side) {
        const size_t prose = proseLinesOf(side);
        return prose > 0 && prose * ProseShareOfColumn >= side.size();
    };
    if (!someProse(before) || !someProse(after))
        return false;
    const bool wrapped = wrappedLinesOf(before) >= MinWrappedLines && wrappedLinesOf(after) >= MinWrappedLines;
    return wrapped || !rowsPairAcross(before, after);
}

struct Cut {
    double at = 0, width = 0; // where the white space runs through, and how wide it is
};

// The widest white space that runs through all of the pieces across (vertical false) or down.
std::optional<Cut> widestGap(const Pieces &pieces, bool vertical)
{
    std::vector<std::pair<double, double>> spans;
    for (const Piece *p : pieces)
        spans.emplace_back(vertical ? p->box.left() : p->box.top(), vertical ? p->box.right() : p->box.bottom());
    std::sort(spans.begin(), spans.end());
    std::optional<Cut> widest;
    double reach = spans.empty() ? 0 : spans.front().second;
    for (const auto &[from, to] : spans) {
        if (from > reach && (!widest || from - reach > widest->width))
            widest = Cut {(from + reach) / 2, from - reach};
        reach = std::max(reach, to);
    }
    return widest;
}

double medianHeight(const Pieces &pieces)
{
    std::vector<double> heights;
    for (const Piece *p : pieces)
        heights.push_back(p->box.height());
    std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// Pieces in reading order: the page is cut along its white space, the widest first, into blocks
// above one another and columns side by side; a column gap splits a block only where partsColumns
// says so, so tables stay row by row. What no cut parts is read row by row, left to right.
void readInOrder(Pieces pieces, int depth, std::vector<Pieces> &lines)
{
    std::optional<Cut> across = widestGap(pieces, false), down = widestGap(pieces, true);
    auto side = [&](bool vertical, bool before) {
        Pieces part;
        for (const Piece *p : pieces) {
            const double middle = vertical ? p->box.center().x() : p->box.center().y();
            if ((middle < (vertical ? down : across)->at) == before)
                part.push_back(p);
        }
        return part;
    };
    if (down
        && (down->width < medianHeight(pieces) * MinColumnGap || !partsColumns(side(true, true), side(true, false))))
        down.reset();
    if (depth < MaxCutDepth && (across || down)) {
        const bool vertical = down && (!across || down->width >= across->width);
        readInOrder(side(vertical, true), depth + 1, lines);
        readInOrder(side(vertical, false), depth + 1, lines);
        return;
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece *a, const Piece *b) {
        return a->row != b->row ? a->row < b->row : a->box.left() < b->box.left();
    });
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i == 0 || pieces[i]->row != pieces[i - 1]->row)
            lines.emplace_back();
        lines.back().push_back(pieces[i]);
    }
}

// The letters of a ligature share its glyph's box side by side, so that none stands over another;
// a character of two UTF-16 units keeps its box for both.
void appendBoxes(std::vector<QRectF> &boxes, const PlacedChar &c)
{
    const qsizetype units = c.text.size();
    const bool letters = units > 1 && !c.text.front().isHighSurrogate();
    for (qsizetype i = 0; i < units; ++i) {
        const double width = letters ? c.box.width() / double(units) : c.box.width();
        boxes.push_back(QRectF(c.box.left() + (letters ? width * double(i) : 0), c.box.top(), width, c.box.height()));
    }
}

// The pieces of one line, left to right, as text: a gap that is a word break reads as a space.
// Characters without text keep their place (no space is read across them) but give nothing.
TextLine lineOf(const Pieces &pieces)
{
    TextLine line;
    const PlacedChar *previous = nullptr;
    for (const Piece *piece : pieces) {
        for (const PlacedChar *placed : piece->chars) {
            const PlacedChar &p = *placed;
            if (previous && isWordBreak(*previous, p) && !line.text.isEmpty() && !line.text.endsWith(' ')) {
                line.text += ' ';
                line.boxes.push_back(QRectF(previous->box.topRight(), p.box.bottomLeft()).normalized());
                line.origins.push_back(p.origin);
            }
            line.text += p.text;
            appendBoxes(line.boxes, p);
            line.origins.insert(line.origins.end(), size_t(p.text.size()), p.origin);
            previous = &p;
        }
    }
    return line;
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
    const std::vector<Piece> pieces = piecesOf(rowsOf(chars));
    Pieces all;
    for (const Piece &piece : pieces)
        all.push_back(&piece);
    std::vector<Pieces> ordered;
    readInOrder(std::move(all), 0, ordered);
    std::vector<TextLine> lines;
    for (const Pieces &row : ordered) {
        TextLine line = lineOf(row);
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

size_t characterCount(const std::vector<TextLine> &lines)
{
    size_t characters = 0;
    for (const TextLine &line : lines)
        characters += size_t(line.text.size());
    return characters;
}

std::vector<QRectF> findText(const std::vector<TextLine> &lines, const QString &text)
{
    QString page;
    std::vector<const QRectF *> boxes; // one a unit of page; none for a line break
    for (const TextLine &line : lines) {
        if (line.text.isEmpty())
            continue;
        const bool joined = !page.isEmpty()
            && !(page.back().isSpace() || line.text.front().isSpace()
                || (isCjk(page.back()) && isCjk(line.text.front())));
        if (joined) {
            page += ' ';
            boxes.push_back(nullptr);
        }
        for (qsizetype i = 0; i < line.text.size(); ++i) {
            if (line.text[i].isSpace() && !page.isEmpty() && page.back().isSpace())
                continue;
            page += line.text[i];
            boxes.push_back(&line.boxes[size_t(i)]);
        }
    }
    std::vector<QRectF> found;
    if (text.isEmpty())
        return found;
    for (qsizetype at = page.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
         at = page.indexOf(text, at + 1, Qt::CaseInsensitive)) {
        QRectF box;
        for (qsizetype i = at; i < at + text.size(); ++i) {
            if (boxes[size_t(i)])
                box |= *boxes[size_t(i)];
        }
        found.push_back(box);
    }
    return found;
}

} // namespace swf
