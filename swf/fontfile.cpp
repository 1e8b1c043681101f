/*
 * Turns a font's glyph outlines, kept as painter paths, into the bytes of a TrueType font. glyphOf
 * scales each path into integer contours of on-curve and off-curve points with their bounds.
 * glyphData encodes those contours as one glyf entry. trueTypeFont gathers the glyf, loca and hmtx
 * tables and font-wide bounds and maxima, adds head, hhea, maxp, post, a cmap and a name table,
 * and sfnt lays them all out behind a directory. One glyph that is too large, has coordinates
 * beyond 16 bits or has too many points leaves the whole font empty.
 */
#include "swf/fontfile.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace swf {

namespace {

// The format counts an em in at most this many units, and coordinates in 16 bits.
constexpr int MaxUnitsPerEm = 16384;
// glyphOf rejects a glyph with any scaled coordinate beyond the signed 16-bit range.
constexpr int MaxCoordinate = 32767;
// A glyph reaching further from its origin, in ems, is no glyph a font reader expects: some
// converters draw their text with glyphs many ems large, and such fonts stay paths.
constexpr double MaxGlyphEms = 4;
// Contour end indices and the maxp point maximum are 16-bit fields.
constexpr size_t MaxPointsPerGlyph = 65535;

// Big-endian writing of the font's tables.
class Table {
public:
    // The int is cut to 16 bits, so a negative value is written as two's complement: -20 becomes
    // 0xFFEC, which the format reads back as signed.
    Table &u16(int v)
    {
        char b[2];
        qToBigEndian(quint16(v), b);
        m_data.append(b, 2);
        return *this;
    }
    Table &u32(quint32 v)
    {
        char b[4];
        qToBigEndian(v, b);
        m_data.append(b, 4);
        return *this;
    }
    Table &bytes(const QByteArray &b)
    {
        m_data.append(b);
        return *this;
    }
    // Tables are laid on 4-byte boundaries, and checksum sums whole 4-byte words.
    Table &padTo4()
    {
        while (m_data.size() % 4)
            m_data.append('\0');
        return *this;
    }
    qsizetype size() const { return m_data.size(); }
    const QByteArray &data() const { return m_data; }

private:
    QByteArray m_data;
};

struct Point {
    int x, y;
    bool onCurve;
};

using Contour = std::vector<Point>;

// glyphOf fills the bounds and the total point count once the contours are closed; points feeds
// the maxp maximum.
struct Glyph {
    std::vector<Contour> contours;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    size_t points = 0;
};

// A glyph's outline in the TrueType units, y up: its quadratic curves come back from the cubic
// form a painter path keeps them in, lines stay lines.
std::optional<Glyph> glyphOf(const QPainterPath &path, double scale)
{
    Glyph glyph;
    // The y coordinate is negated because painter paths grow downwards and TrueType upwards. With
    // scale 0.5, point (10, 20) becomes (5, -10).
    auto point = [scale](QPointF p, bool on) {
        return Point {int(std::lround(p.x() * scale)), int(std::lround(-p.y() * scale)), on};
    };
    // A contour is closed implicitly, so a last point repeating the first is dropped. A contour
    // left with fewer than 3 points is dropped whole.
    auto close = [&glyph]() {
        if (glyph.contours.empty())
            return;
        Contour &c = glyph.contours.back();
        if (c.size() > 1 && c.back().onCurve && c.back().x == c.front().x && c.back().y == c.front().y)
            c.pop_back();
        if (c.size() < 3)
            glyph.contours.pop_back();
    };
    // last holds the end of the previous element, which is where a curve starts.
    QPointF last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            close();
            glyph.contours.emplace_back();
            glyph.contours.back().push_back(point(e, true));
        } else if (e.isLineTo()) {
            if (glyph.contours.empty())
                glyph.contours.emplace_back();
            glyph.contours.back().push_back(point(e, true));
        } else if (i + 2 < path.elementCount()) {
            // first is the cubic's first control point c1. Since c1 = last + 2/3 (q - last), the
            // quadratic control is q = (3 c1 - last) / 2; for example, last (0,0) and c1 (2,4)
            // give q (3,6).
            const QPointF first = e, end = path.elementAt(i + 2);
            if (glyph.contours.empty())
                glyph.contours.emplace_back();
            // A quadratic curve from last through control q is kept as the cubic
            // last + 2/3 (q - last), end + 2/3 (q - end).
            const QPointF control = (3 * first - last) / 2;
            glyph.contours.back().push_back(point(control, false));
            glyph.contours.back().push_back(point(end, true));
            last = end;
            // This skips the two data elements just consumed; continue is used because last has
            // already been set.
            i += 2;
            continue;
        }
        last = e;
    }
    close();
    // Bounds start from the first point rather than from 0, so they fit the glyph tightly; a glyph
    // with no contours keeps all four at 0.
    bool first = true;
    for (const Contour &c : glyph.contours) {
        glyph.points += c.size();
        for (const Point &p : c) {
            if (std::abs(p.x) > MaxCoordinate || std::abs(p.y) > MaxCoordinate)
                return std::nullopt;
            glyph.xMin = first ? p.x : std::min(glyph.xMin, p.x);
            glyph.yMin = first ? p.y : std::min(glyph.yMin, p.y);
            glyph.xMax = first ? p.x : std::max(glyph.xMax, p.x);
            glyph.yMax = first ? p.y : std::max(glyph.yMax, p.y);
            first = false;
        }
    }
    if (glyph.points > MaxPointsPerGlyph)
        return std::nullopt;
    return glyph;
}

// A simple glyph: its contours' ends, no instructions, a flag and two 16-bit deltas a point.
QByteArray glyphData(const Glyph &glyph)
{
    // An empty glyph writes no bytes, so its loca offset equals the next glyph's.
    if (glyph.contours.empty())
        return {};
    Table t;
    t.u16(int(glyph.contours.size())).u16(glyph.xMin).u16(glyph.yMin).u16(glyph.xMax).u16(glyph.yMax);
    // End indices count points cumulatively: contours of 4 and 3 points give the ends 3 and 6.
    int end = -1;
    for (const Contour &c : glyph.contours)
        t.u16(end += int(c.size()));
    // The instruction length is zero.
    t.u16(0);
    QByteArray flags;
    for (const Contour &c : glyph.contours) {
        for (const Point &p : c)
            flags.append(char(p.onCurve ? 1 : 0));
    }
    t.bytes(flags);
    // All x deltas are written first, then all y deltas. Each delta is taken from the point
    // before, across contour boundaries, starting from 0.
    for (auto coordinate : {&Point::x, &Point::y}) {
        int previous = 0;
        for (const Contour &c : glyph.contours) {
            for (const Point &p : c) {
                t.u16(p.*coordinate - previous);
                previous = p.*coordinate;
            }
        }
    }
    return t.padTo4().data();
}

// Sums the table as big-endian 32-bit words, wrapping on overflow; bytes after the last whole word
// are not counted.
quint32 checksum(const QByteArray &table)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i + 3 < table.size(); i += 4)
        sum += qFromBigEndian<quint32>(table.constData() + i);
    return sum;
}

QByteArray nameTable(const QString &family)
{
    QString postscript = family;
    // The PostScript name (id 6) is the family name with its spaces removed.
    postscript.remove(' ');
    const std::pair<int, QString> names[] = {{1, family}, {2, QStringLiteral("Regular")}, {4, family}, {6, postscript}};
    Table records, strings;
    for (const auto &[id, text] : names) {
        QByteArray utf16;
        for (QChar c : text) {
            utf16.append(char(c.unicode() >> 8));
            utf16.append(char(c.unicode() & 0xFF));
        }
        // Each record uses platform 3, encoding 1 and language 0x409 with UTF-16BE text. Its
        // offset is the size of the string storage so far, so each string follows the one before
        // it.
        records.u16(3).u16(1).u16(0x409).u16(id).u16(int(utf16.size())).u16(int(strings.size()));
        strings.bytes(utf16);
    }
    const int count = int(std::size(names));
    // String storage begins after the 6-byte header and the 12-byte records: 6 + 12 * 4 = 54.
    return Table().u16(0).u16(count).u16(6 + 12 * count).bytes(records.data()).bytes(strings.data()).data();
}

// A cmap that maps no character: the format's one closing segment.
QByteArray cmapTable()
{
    return Table()
        .u16(0)
        .u16(1)
        .u16(3)
        .u16(1)
        .u32(12)
        .u16(4)
        .u16(24)
        .u16(0)
        .u16(2)
        .u16(2)
        .u16(0)
        .u16(0)
        .u16(0xFFFF)
        .u16(0)
        .u16(0xFFFF)
        .u16(1)
        .u16(0)
        .data();
}

// std::map keeps the tags in byte order, which is the sorted order the directory needs. With 10
// tables: power 8, log 3, search range 128, range shift 32.
QByteArray sfnt(const std::map<QByteArray, QByteArray> &tables)
{
    const int count = int(tables.size());
    int power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    Table directory;
    directory.u32(0x00010000).u16(count).u16(power * 16).u16(log).u16(count * 16 - power * 16);
    Table body;
    // The first table starts after the 12-byte header and 16 bytes per directory entry.
    quint32 offset = quint32(12 + 16 * count);
    for (const auto &[tag, data] : tables) {
        directory.bytes(tag).u32(checksum(data)).u32(offset).u32(quint32(data.size()));
        body.bytes(data).padTo4();
        // Each offset is taken after padding, so every table starts on a 4-byte boundary.
        offset = quint32(12 + 16 * count + body.size());
    }
    return directory.data() + body.data();
}

} // namespace

// Examples: emSquare 1024 stays 1024, 40000 halves to 20000 and then 10000, and 5 is raised to the
// minimum of 16.
int trueTypeUnitsPerEm(const Font &font)
{
    int units = std::max(16, int(std::lround(font.emSquare)));
    while (units > MaxUnitsPerEm)
        units /= 2;
    return units;
}

QByteArray trueTypeFont(const Font &font, const QString &family)
{
    const int unitsPerEm = trueTypeUnitsPerEm(font);
    // The scale maps font units to TrueType units; an emSquare of 20480 with 10240 units gives
    // 0.5.
    const double scale = unitsPerEm / font.emSquare;
    // controlPointRect bounds every control point, and any glyph reaching beyond MaxGlyphEms from
    // the origin rejects the font before anything is built.
    for (const QPainterPath &glyph : font.glyphs) {
        const QRectF r = glyph.controlPointRect();
        if (std::max({std::abs(r.left()), std::abs(r.right()), std::abs(r.top()), std::abs(r.bottom())})
            > MaxGlyphEms * font.emSquare)
            return {};
    }
    Table glyf, loca, hmtx;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0, advanceMax = 0;
    size_t maxPoints = 0, maxContours = 0;
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
        const std::optional<Glyph> glyph = glyphOf(font.glyphs[i], scale);
        if (!glyph)
            return {};
        // Offsets are written as 32-bit values, matching the long loca format that head declares.
        loca.u32(quint32(glyf.size()));
        glyf.bytes(glyphData(*glyph));
        // A glyph without an advance gets half an em.
        const int advance = i < font.advances.size() ? int(std::lround(font.advances[i] * scale)) : unitsPerEm / 2;
        // The advance is clamped to unsigned 16 bits, and the left side bearing is the glyph's
        // xMin.
        hmtx.u16(std::clamp(advance, 0, 0xFFFF)).u16(glyph->xMin);
        // The font's bounds start at 0, so they always take in the origin.
        xMin = std::min(xMin, glyph->xMin);
        yMin = std::min(yMin, glyph->yMin);
        xMax = std::max(xMax, glyph->xMax);
        yMax = std::max(yMax, glyph->yMax);
        advanceMax = std::max(advanceMax, advance);
        maxPoints = std::max(maxPoints, glyph->points);
        maxContours = std::max(maxContours, glyph->contours.size());
    }
    // A closing entry marks where the last glyph ends, so glyph i spans loca[i] to loca[i+1].
    loca.u32(quint32(glyf.size()));
    const int glyphs = int(font.glyphs.size());
    // This check comes after the tables are built; no glyphs, or more than 16 bits of them, still
    // gives an empty font.
    if (glyphs == 0 || glyphs > 0xFFFF)
        return {};
    // Without a positive ascent or descent, the glyph bounds stand in. Descent is negative, lying
    // below the baseline.
    const int ascent = font.ascent > 0 ? int(std::lround(font.ascent * scale)) : yMax;
    const int descent = font.descent > 0 ? -int(std::lround(font.descent * scale)) : yMin;
    std::map<QByteArray, QByteArray> tables;
    tables["head"] = Table()
                         .u32(0x00010000)
                         .u32(0x00010000)
                         .u32(0)
                         .u32(0x5F0F3CF5)
                         .u16(0x0003)
                         .u16(unitsPerEm)
                         .u32(0)
                         .u32(0)
                         .u32(0)
                         .u32(0)
                         .u16(xMin)
                         .u16(yMin)
                         .u16(xMax)
                         .u16(yMax)
                         .u16(0)
                         .u16(8)
                         .u16(2)
                         .u16(1)
                         .u16(0)
                         .data();
    // The last field gives one hmtx pair per glyph, matching the loop above.
    tables["hhea"] = Table()
                         .u32(0x00010000)
                         .u16(ascent)
                         .u16(descent)
                         .u16(0)
                         .u16(advanceMax)
                         .u16(xMin)
                         .u16(0)
                         .u16(xMax)
                         .u16(1)
                         .u16(0)
                         .u16(0)
                         .u32(0)
                         .u32(0)
                         .u16(0)
                         .u16(glyphs)
                         .data();
    tables["maxp"] = Table()
                         .u32(0x00010000)
                         .u16(glyphs)
                         .u16(int(maxPoints))
                         .u16(int(maxContours))
                         .u32(0)
                         .u16(2)
                         .u32(0)
                         .u32(0)
                         .u32(0)
                         .u32(0)
                         .data();
    // Format 3 of post stores no glyph names.
    tables["post"] = Table().u32(0x00030000).u32(0).u16(0).u16(0).u32(0).u32(0).u32(0).u32(0).u32(0).data();
    tables["glyf"] = glyf.data();
    tables["loca"] = loca.data();
    tables["hmtx"] = hmtx.data();
    tables["cmap"] = cmapTable();
    tables["name"] = nameTable(family);
    return sfnt(tables);
}

} // namespace swf
