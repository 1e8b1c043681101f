/*
 * Builds Flash movie bytes in memory from Qt paths, fonts and images. MovieWriter appends every
 * tag to one buffer as it is called. Each define call takes the next character id and returns it;
 * place and remove put those ids on the display list at a depth; stopAndShowFrame ends a frame
 * that halts playback. finish prepends the header and frame count, appends the end tag, and can
 * zlib-compress everything after the first eight bytes. Paths pass through ShapeRecords, which
 * writes edges in twips and splits cubics into quadratics; every bit field passes through
 * BitWriter.
 */
#include "site/swfwriter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace swf {

namespace {

// Every coordinate written below is in twips, twenty to a pixel.
constexpr int kTwipsPerPixel = 20;
constexpr int kFontEmSquare = 1024;

int twips(qreal pixels)
{
    return int(std::lround(pixels * kTwipsPerPixel));
}

// Bit fields of shape records and rectangles, most significant bit first.
class BitWriter {
public:
    // Appends the low count bits of value, highest first, and flushes each completed byte; e.g.
    // bits(5, 3) followed by take() yields 101 padded with zeros, the byte 0xA0.
    void bits(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_current = std::uint8_t((m_current << 1) | ((value >> i) & 1));
            if (++m_used == 8)
                flushByte();
        }
    }
    void signedBits(std::int32_t value, int count) { bits(std::uint32_t(value), count); }
    std::string take()
    {
        if (m_used > 0)
            bits(0, 8 - m_used);
        return std::move(m_bytes);
    }

private:
    void flushByte()
    {
        m_bytes.push_back(char(m_current));
        m_current = 0;
        m_used = 0;
    }

    std::string m_bytes;
    std::uint8_t m_current = 0;
    int m_used = 0;
};

// Bits a signed field needs to hold every one of the values.
int signedWidth(std::initializer_list<std::int32_t> values)
{
    int width = 1;
    for (std::int32_t v : values) {
        // For a negative v, ~v equals -v-1, so 5 and -6 both count three magnitude bits and need 4
        // with the sign. Width starts at 1 so that a lone 0 still gets a bit.
        std::uint32_t magnitude = std::uint32_t(v < 0 ? ~v : v);
        int needed = 1;
        while (magnitude) {
            ++needed;
            magnitude >>= 1;
        }
        width = std::max(width, needed);
    }
    return width;
}

void putU16(std::string &out, std::uint16_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

void putU32(std::string &out, std::uint32_t value)
{
    putU16(out, std::uint16_t(value & 0xFFFF));
    putU16(out, std::uint16_t(value >> 16));
}

void putRgb(std::string &out, QColor colour)
{
    out.push_back(char(colour.red()));
    out.push_back(char(colour.green()));
    out.push_back(char(colour.blue()));
}

// Writes a 5-bit width followed by the four values at that width; e.g. 800 by 600 px (16000 and
// 12000 twips) needs 15 bits each, 65 bits in all, padded to 9 bytes.
std::string rect(int xMin, int xMax, int yMin, int yMax)
{
    BitWriter writer;
    const int width = signedWidth({xMin, xMax, yMin, yMax});
    writer.bits(std::uint32_t(width), 5);
    for (int v : {xMin, xMax, yMin, yMax})
        writer.signedBits(v, width);
    return writer.take();
}

std::string rectOf(const QRectF &r)
{
    return rect(twips(r.left()), twips(r.right()), twips(r.top()), twips(r.bottom()));
}

// Edges of a path in twips, with the pen position kept in whole twips so no rounding drifts.
class ShapeRecords {
public:
    // fillOnRight chooses which of the two fill-style slots the first move switches on. That
    // setting stays in force for later contours, so every contour fills on the same side.
    explicit ShapeRecords(bool fillOnRight)
        : m_fillOnRight(fillOnRight)
    {
    }

    // Closes the previous contour before jumping, so each contour ends where it began. Only the
    // first move sets the style bits and writes the index field.
    void moveTo(QPointF p)
    {
        closeContour();
        m_x = twips(p.x());
        m_y = twips(p.y());
        m_startX = m_x;
        m_startY = m_y;
        const bool withStyle = m_first;
        m_first = false;
        m_bits.bits(0, 1); // style change record
        m_bits.bits(0, 2); // no new styles, no line style
        m_bits.bits(withStyle && m_fillOnRight, 1);
        m_bits.bits(withStyle && !m_fillOnRight, 1);
        m_bits.bits(1, 1); // move to
        const int width = signedWidth({m_x, m_y});
        m_bits.bits(std::uint32_t(width), 5);
        m_bits.signedBits(m_x, width);
        m_bits.signedBits(m_y, width);
        if (withStyle)
            m_bits.bits(1, 1); // fill style 1 of the one-bit style index
    }

    void lineTo(QPointF p) { straight(twips(p.x()), twips(p.y())); }

    // A curved edge stores control minus pen and anchor minus control. If either difference is
    // zero, the curve is drawn as a straight edge. The 4-bit width field counts from 2, so widths
    // 2 to 17 fit.
    void quadTo(QPointF control, QPointF anchor)
    {
        const int cx = twips(control.x()), cy = twips(control.y());
        const int ax = twips(anchor.x()), ay = twips(anchor.y());
        const int dcx = cx - m_x, dcy = cy - m_y, dax = ax - cx, day = ay - cy;
        if ((dcx == 0 && dcy == 0) || (dax == 0 && day == 0)) {
            straight(ax, ay);
            return;
        }
        const int width = std::max(2, signedWidth({dcx, dcy, dax, day}));
        m_bits.bits(0b10, 2); // edge record, curved
        m_bits.bits(std::uint32_t(width - 2), 4);
        for (int v : {dcx, dcy, dax, day})
            m_bits.signedBits(v, width);
        m_x = ax;
        m_y = ay;
    }

    // The six zero bits read as a style-change record with no flags, which marks the end of the
    // shape.
    std::string finish()
    {
        closeContour();
        m_bits.bits(0, 6); // end of shape
        return m_bits.take();
    }

private:
    // Skips zero-length edges; otherwise writes a general line with both dx and dy. E.g. from
    // (0,0) to (3,-4), 3 and ~(-4)=3 each need 3 bits, so the width field stores 1.
    void straight(int x, int y)
    {
        const int dx = x - m_x, dy = y - m_y;
        if (dx == 0 && dy == 0)
            return;
        const int width = std::max(2, signedWidth({dx, dy}));
        m_bits.bits(0b11, 2); // edge record, straight
        m_bits.bits(std::uint32_t(width - 2), 4);
        m_bits.bits(1, 1); // general line
        m_bits.signedBits(dx, width);
        m_bits.signedBits(dy, width);
        m_x = x;
        m_y = y;
    }

    void closeContour()
    {
        if (!m_first)
            straight(m_startX, m_startY);
    }

    BitWriter m_bits;
    bool m_fillOnRight;
    bool m_first = true;
    int m_x = 0, m_y = 0, m_startX = 0, m_startY = 0;
};

QPointF mix(QPointF a, QPointF b)
{
    return (a + b) / 2;
}

// A cubic segment as two quadratic ones: split at its middle, each half approximated
// by the quadratic whose control point matches the half's tangents on average.
void addCubic(ShapeRecords &records, QPointF p0, QPointF c1, QPointF c2, QPointF p3)
{
    const QPointF a = mix(p0, c1), b = mix(c1, c2), c = mix(c2, p3);
    const QPointF d = mix(a, b), e = mix(b, c), middle = mix(d, e);
    // Halves the cubic at t = 0.5. For the straight cubic (0,0) (1,0) (2,0) (3,0): a=0.5, d=1,
    // middle=1.5, and the first control is (3·1.5 − 1.5)/4 = 0.75, midway between 0 and 1.5, as a
    // straight line needs.
    const auto quadControl = [](QPointF s, QPointF k1, QPointF k2, QPointF t) { return (3 * (k1 + k2) - (s + t)) / 4; };
    records.quadTo(quadControl(p0, a, d, middle), middle);
    records.quadTo(quadControl(middle, e, c, p3), p3);
}

// Twice the signed area of the largest contour, positive when it runs clockwise on a
// y-down screen. Glyph outlines are consistently oriented, so its sign tells on which
// side of every edge the inside lies.
bool insideOnRight(const QPainterPath &path)
{
    qreal best = 0;
    for (const QPolygonF &polygon : path.toSubpathPolygons()) {
        qreal area = 0;
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            const QPointF p = polygon[i], q = polygon[(i + 1) % polygon.size()];
            area += p.x() * q.y() - q.x() * p.y();
        }
        if (std::abs(area) > std::abs(best))
            best = area;
    }
    // A zero area, as for an empty path, counts as inside on the right.
    return best >= 0;
}

// current holds the previous end point, which a cubic needs as its start. A CurveToElement is
// followed by its two data elements, so the loop consumes them and current becomes the cubic's end
// point.
std::string shapeRecords(const QPainterPath &path)
{
    ShapeRecords records(insideOnRight(path));
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            records.moveTo(e);
            break;
        case QPainterPath::LineToElement:
            records.lineTo(e);
            break;
        case QPainterPath::CurveToElement:
            addCubic(records, current, e, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
        current = path.elementAt(i);
    }
    return records.finish();
}

// A matrix that scales by s and moves to (x, y), all in twips.
std::string scaleTranslateMatrix(double scale, int x, int y)
{
    // Both scale factors are 16.16 fixed point; e.g. 10.0 becomes 655360, which needs 21 bits with
    // the sign. Rotation is off, and the translation gets its own width.
    BitWriter writer;
    const auto scaleFixed = std::int32_t(std::lround(scale * 65536));
    const int scaleWidth = signedWidth({scaleFixed});
    writer.bits(1, 1);
    writer.bits(std::uint32_t(scaleWidth), 5);
    writer.signedBits(scaleFixed, scaleWidth);
    writer.signedBits(scaleFixed, scaleWidth);
    writer.bits(0, 1); // no rotation
    const int moveWidth = signedWidth({x, y});
    writer.bits(std::uint32_t(moveWidth), 5);
    writer.signedBits(x, moveWidth);
    writer.signedBits(y, moveWidth);
    return writer.take();
}

} // namespace

// SetBackgroundColor is the first tag, ahead of every definition. The pixel size is kept for the
// frame rectangle that finish writes.
MovieWriter::MovieWriter(int widthPx, int heightPx, QColor background)
    : m_widthPx(widthPx)
    , m_heightPx(heightPx)
{
    std::string colour;
    putRgb(colour, background);
    addTag(Tag::SetBackgroundColor, colour);
}

// The tag code sits in the upper ten bits and the length in the lower six. A value of 0x3F there
// means a 32-bit length follows, so a 62-byte body uses the short form and a 63-byte body the long
// one.
void MovieWriter::addTag(Tag tag, const std::string &body)
{
    const auto code = std::uint16_t(tag);
    if (body.size() < 0x3F) {
        putU16(m_tags, std::uint16_t(code << 6 | body.size()));
    } else {
        putU16(m_tags, std::uint16_t(code << 6 | 0x3F));
        putU32(m_tags, std::uint32_t(body.size()));
    }
    m_tags += body;
}

// One solid fill and no line style; the bounds are the path's bounding rectangle in twips.
std::uint16_t MovieWriter::defineShape(const QPainterPath &path, QColor fill)
{
    const std::uint16_t id = m_nextId++;
    std::string body;
    putU16(body, id);
    body += rectOf(path.boundingRect());
    body.push_back(1); // one fill style
    body.push_back(0x00); // solid
    putRgb(body, fill);
    body.push_back(0); // no line styles
    body.push_back(0x10); // one bit of fill style index, none of line style index
    body += shapeRecords(path);
    addTag(Tag::DefineShape, body);
    return id;
}

std::uint16_t MovieWriter::defineJpeg(const QByteArray &jpeg)
{
    const std::uint16_t id = m_nextId++;
    std::string body;
    putU16(body, id);
    body.append(jpeg.constData(), size_t(jpeg.size()));
    addTag(Tag::DefineBitsJPEG2, body);
    return id;
}

// Fills r with the bitmap bitmapId. The scale comes from the widths alone and is applied on both
// axes.
std::uint16_t MovieWriter::defineBitmapRect(std::uint16_t bitmapId, QSizeF bitmapSize, const QRectF &r)
{
    const std::uint16_t id = m_nextId++;
    std::string body;
    putU16(body, id);
    body += rectOf(r);
    body.push_back(1);
    body.push_back(0x41); // clipped bitmap fill
    putU16(body, bitmapId);
    // A bitmap pixel is one twip unscaled; this stretches the picture over the rectangle.
    const double scale = kTwipsPerPixel * r.width() / bitmapSize.width();
    // E.g. a 200 px wide picture over a 100 px wide rectangle gives 20 × 100 / 200 = 10 twips per
    // bitmap pixel.
    body += scaleTranslateMatrix(scale, twips(r.left()), twips(r.top()));
    body.push_back(0);
    body.push_back(0x10);
    QPainterPath outline;
    outline.addRect(r);
    body += shapeRecords(outline);
    addTag(Tag::DefineShape, body);
    return id;
}

// The order of characters fixes the glyph indices, so defineText must be given the same string.
std::uint16_t MovieWriter::defineFont(const QFont &font, const QString &characters, const QString &unnamed)
{
    // Glyphs are drawn on an em square of 1024 units, y down from the baseline; the shape
    // records count twips, so the outline goes in at a twentieth of its size.
    QFont em(font);
    em.setPixelSize(kFontEmSquare);
    const QTransform toRecords = QTransform::fromScale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
    std::vector<std::string> glyphs;
    for (const QChar c : characters) {
        QPainterPath outline;
        outline.addText(0, 0, em, QString(c));
        glyphs.push_back(char(0x10) + shapeRecords(toRecords.map(outline))); // one fill style bit
    }
    const std::uint16_t id = m_nextId++;
    std::string body;
    putU16(body, id);
    body.push_back(char(0x08 | 0x04)); // wide offsets, wide codes
    body.push_back(0); // no language
    const std::string name = font.family().toUtf8().left(255).toStdString();
    body.push_back(char(name.size()));
    body += name;
    putU16(body, std::uint16_t(glyphs.size()));
    // Offsets count from the start of the offset table, which holds one 4-byte entry per glyph
    // plus one for the code table; e.g. with 3 glyphs the first glyph starts at 16.
    std::uint32_t offset = std::uint32_t(glyphs.size() + 1) * 4;
    for (const std::string &glyph : glyphs) {
        putU32(body, offset);
        offset += std::uint32_t(glyph.size());
    }
    putU32(body, offset); // where the code table starts
    for (const std::string &glyph : glyphs)
        body += glyph;
    // Each character found in unnamed takes the next code from U+E000 in order of appearance, e.g.
    // U+E000 then U+E001. Every other character keeps its UTF-16 code unit.
    char16_t privateUse = 0xE000;
    for (const QChar c : characters)
        putU16(body, unnamed.contains(c) ? privateUse++ : c.unicode());
    addTag(Tag::DefineFont2, body);
    return id;
}

// Each run becomes one text record at its own baseline and size. A glyph's index is its position
// in characters, and its advance is the font's horizontal advance in twips. Throws for a character
// missing from characters and for a run of more than 255 glyphs.
std::uint16_t MovieWriter::defineText(
    std::uint16_t fontId, const QFont &font, const QString &characters, const std::vector<PlacedText> &runs, QColor ink)
{
    struct Glyph {
        int index, advance;
    };
    std::vector<std::vector<Glyph>> records;
    QRectF bounds;
    int widest = 0;
    for (const PlacedText &run : runs) {
        QFont sized(font);
        sized.setPixelSize(int(run.pixelSize));
        const QFontMetricsF metrics(sized);
        records.emplace_back();
        for (const QChar c : run.text) {
            const qsizetype index = characters.indexOf(c);
            if (index < 0)
                throw std::runtime_error("A character of the text is missing from its font");
            records.back().push_back({int(index), twips(metrics.horizontalAdvance(c))});
            widest = std::max(widest, std::abs(records.back().back().advance));
        }
        bounds |= QRectF(run.baseline.x(), run.baseline.y() - metrics.ascent(), metrics.horizontalAdvance(run.text),
            metrics.height());
    }
    // E.g. 5 characters give ceil(log2 5) = 3 index bits, while a single character still gets 1.
    const int glyphBits = int(std::ceil(std::log2(std::max<qsizetype>(2, characters.size()))));
    // Covers advances of either sign; e.g. a widest advance of 200 twips needs 9 bits.
    const int advanceBits = signedWidth({widest, -widest});
    const std::uint16_t id = m_nextId++;
    std::string body;
    putU16(body, id);
    body += rectOf(bounds);
    body.push_back(0); // identity matrix
    body.push_back(char(glyphBits));
    body.push_back(char(advanceBits));
    for (size_t i = 0; i < runs.size(); ++i) {
        body.push_back(char(0x80 | 0x08 | 0x04 | 0x02 | 0x01)); // font, colour, y and x follow
        putU16(body, fontId);
        putRgb(body, ink);
        body.push_back(char(ink.alpha()));
        // X, then Y, then the text height, all in twips; e.g. a pixelSize of 12 gives a height of
        // 240.
        putU16(body, std::uint16_t(twips(runs[i].baseline.x())));
        putU16(body, std::uint16_t(twips(runs[i].baseline.y())));
        putU16(body, std::uint16_t(twips(runs[i].pixelSize)));
        if (records[i].size() > 255)
            throw std::runtime_error("A run of text is longer than a text record holds");
        body.push_back(char(records[i].size()));
        BitWriter entries;
        for (const Glyph &glyph : records[i]) {
            entries.bits(std::uint32_t(glyph.index), glyphBits);
            entries.signedBits(glyph.advance, advanceBits);
        }
        body += entries.take();
    }
    // A zero byte ends the list of text records.
    body.push_back(0);
    addTag(Tag::DefineText2, body);
    return id;
}

// Renders the run at twice its size onto paper, saves it as a quality-90 JPEG and shows it through
// a bitmap shape over the run's area, returning the shape's id. E.g. a 100 by 20 px area makes a
// 200 by 40 image at 10 twips per image pixel.
std::uint16_t MovieWriter::defineTextPicture(const QFont &font, const PlacedText &run, QColor ink, QColor paper)
{
    constexpr int Oversampling = 2;
    QFont sized(font);
    sized.setPixelSize(int(run.pixelSize));
    const QFontMetricsF metrics(sized);
    const QRectF area(run.baseline.x(), run.baseline.y() - metrics.ascent(),
        std::ceil(metrics.horizontalAdvance(run.text)), std::ceil(metrics.height()));
    QImage image((area.size() * Oversampling).toSize(), QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(Oversampling, Oversampling);
    painter.setFont(sized);
    painter.setPen(ink);
    painter.drawText(QPointF(0, metrics.ascent()), run.text);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return defineBitmapRect(defineJpeg(jpeg), image.size(), area);
}

// Only the character flag is set, so the object gets no transform. Shape, bitmap and text
// definitions already hold their final coordinates.
void MovieWriter::place(std::uint16_t characterId, std::uint16_t depth)
{
    std::string body;
    body.push_back(0x02); // has character
    putU16(body, depth);
    putU16(body, characterId);
    addTag(Tag::PlaceObject2, body);
}

void MovieWriter::remove(std::uint16_t depth)
{
    std::string body;
    putU16(body, depth);
    addTag(Tag::RemoveObject2, body);
}

// The stop code is followed by the zero that ends the action list, so playback halts on each
// frame. m_frames supplies the frame count for the header.
void MovieWriter::stopAndShowFrame()
{
    addTag(Tag::DoAction, std::string {char(kActionStop), '\0'});
    addTag(Tag::ShowFrame, {});
    ++m_frames;
}

// The length field counts the whole uncompressed movie, 8 header bytes plus rest, even for CWS,
// where only rest is packed.
std::string MovieWriter::finish(bool compress) const
{
    std::string rest = rect(0, m_widthPx * kTwipsPerPixel, 0, m_heightPx * kTwipsPerPixel);
    putU16(rest, 12 << 8); // 12 frames a second, 8.8 fixed point
    putU16(rest, m_frames);
    rest += m_tags;
    putU16(rest, std::uint16_t(Tag::End) << 6);

    std::string movie = compress ? "CWS" : "FWS";
    movie.push_back(char(kVersion));
    putU32(movie, std::uint32_t(8 + rest.size()));
    if (!compress)
        return movie + rest;

    // compressBound leaves room for the worst case, and packed is then cut to the size that
    // compress2 reports.
    uLongf packedSize = compressBound(uLong(rest.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(rest.data()),
            uLong(rest.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        throw std::runtime_error("Cannot compress the movie");
    packed.resize(packedSize);
    return movie + packed;
}

} // namespace swf
