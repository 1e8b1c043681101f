/*
 * Builds SWF test movies byte by byte. Bits packs little-endian integers and bit fields (highest
 * bit first) into a byte array, and each builder fills one Bits with a record body and wraps it
 * with tag(). Byte writes first close any partly filled byte, while bit writes continue it, so a
 * bit-packed run ends at the next byte write with its unused low bits left zero. Shape, font,
 * text, bitmap and placement builders return whole tags that callers concatenate. movie() adds the
 * header, stage and End tag, and stores the body plain, zlib- or LZMA-compressed; hostileMovies()
 * combines these into a fixed set of heavy-workload files.
 */
#include "tests/swf/swfbuilder.h"

#include <QString>

#include <lzma.h>
#include <zlib.h>

#include <stdexcept>

namespace swftest {

// Keeps only the low 8 bits; u16 and u32 are built on this, so every multi-byte field comes out
// little-endian.
Bits &Bits::u8(int v)
{
    align();
    m_data.append(char(v & 0xFF));
    return *this;
}

// Example: 0x1234 gives the bytes 34 12.
Bits &Bits::u16(int v)
{
    return u8(v).u8(v >> 8);
}

Bits &Bits::u32(uint32_t v)
{
    return u16(int(v & 0xFFFF)).u16(int(v >> 16));
}

Bits &Bits::bytes(const QByteArray &b)
{
    align();
    m_data.append(b);
    return *this;
}

// Writes the low n bits of v, highest first, into the free positions of the last byte, and starts
// a new zero byte when that byte is full. Bits above n are ignored, so sbits stores negatives in
// n-bit two's complement. Example: after align, ubits(5, 31) then ubits(3, 0) gives the single
// byte F8.
Bits &Bits::ubits(int n, uint32_t v)
{
    for (int i = n - 1; i >= 0; --i) {
        if (m_used == 8) {
            m_data.append('\0');
            m_used = 0;
        }
        if ((v >> i) & 1)
            m_data[m_data.size() - 1] = char(m_data.back() | (0x80 >> m_used));
        ++m_used;
    }
    return *this;
}

// Marks the last byte full, so the next bit starts a fresh byte; calling it twice adds nothing.
Bits &Bits::align()
{
    m_used = 8;
    return *this;
}

Bits &Bits::rect(int xMin, int xMax, int yMin, int yMax)
{
    align();
    // A fixed field width of 31 takes 5 + 4 × 31 = 129 bits, so every rectangle is 17 bytes.
    ubits(5, 31).sbits(31, xMin).sbits(31, xMax).sbits(31, yMin).sbits(31, yMax);
    return align();
}

Bits &Bits::translate(int x, int y)
{
    align();
    // No scale and no rotation, then 20-bit translate fields: 47 bits in 6 bytes, so x and y must
    // lie in −524288..524287 twips.
    ubits(1, 0).ubits(1, 0).ubits(5, 20).sbits(20, x).sbits(20, y);
    return align();
}

QByteArray Bits::data()
{
    return m_data;
}

// The 16-bit header holds the code in its top 10 bits and the length in its low 6. A length field
// of 0x3F means a 32-bit length follows, so bodies of 63 bytes or more must use the long form.
// Example: code 1 with an empty body gives the bytes 40 00.
QByteArray tag(int code, const QByteArray &body, bool longForm)
{
    Bits b;
    if (longForm || body.size() >= 0x3F)
        b.u16(code << 6 | 0x3F).u32(uint32_t(body.size()));
    else
        b.u16(code << 6 | int(body.size()));
    return b.bytes(body).data();
}

QByteArray squareShape(int id, int side, const std::vector<int> &edgeOrder, bool fillOnLeft)
{
    Bits b;
    b.u16(id).rect(0, side, 0, side);
    b.u8(1).u8(0x00).u8(255).u8(0).u8(0); // one solid red fill (RGB)
    b.u8(0); // no line styles
    b.ubits(4, 1).ubits(4, 0); // fill bits, line bits
    // Clockwise on screen (y down) the fill lies to the right: fill1. Counter-clockwise: fill0.
    const int starts[4][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    const int deltas[4][2] = {{side, 0}, {0, side}, {-side, 0}, {0, -side}};
    // Each edge is its own path, a move to its start and then one straight edge, so edges can come
    // in any order. Entries must be 0 to 3, and coordinates must fit in 16 signed bits.
    for (int edge : edgeOrder) {
        // With fillOnLeft the edge is walked from its end back to its start, which puts the
        // interior on the other side. For side 100, edge 0 becomes a move to (100, 0) and a line
        // of (-100, 0).
        int fx = fillOnLeft ? starts[edge][0] + deltas[edge][0] : starts[edge][0];
        int fy = fillOnLeft ? starts[edge][1] + deltas[edge][1] : starts[edge][1];
        int dx = fillOnLeft ? -deltas[edge][0] : deltas[edge][0];
        int dy = fillOnLeft ? -deltas[edge][1] : deltas[edge][1];
        // style change: move to the edge start, set the fill on the proper side
        b.ubits(1, 0).ubits(5, fillOnLeft ? 0x03 : 0x05).ubits(5, 16).sbits(16, fx).sbits(16, fy).ubits(1, 1);
        // The flags before this record are new styles, line, fill1, fill0 and move: 0x05 sets
        // fill1 and move, 0x03 sets fill0 and move, and one fill bit of value 1 follows. This
        // record is a straight general line with a count of 14, meaning 16 bits per delta.
        b.ubits(1, 1).ubits(1, 1).ubits(4, 14).ubits(1, 1).sbits(16, dx).sbits(16, dy);
    }
    // End-of-shape record: a zero type bit and five zero flags.
    b.ubits(1, 0).ubits(5, 0);
    return tag(2, b.data());
}

namespace {

// A style change that moves to (x, y) and takes fill 1 on the right, with one fill bit.
void moveToWithFill(Bits &b, int x, int y)
{
    // Flags 0x04 | 0x01 set fill1 and move-to; the final 1 selects fill style 1 in the single fill
    // bit.
    b.ubits(1, 0).ubits(5, 0x04 | 0x01).ubits(5, 20).sbits(20, x).sbits(20, y).ubits(1, 1);
}

// Each edge is 10 bits: a straight, non-general line with 2-bit deltas, one step of +1 twip,
// horizontal for even i and vertical for odd i. So 14,000,000 edges take 17,500,000 bytes before
// compression. The block ends aligned so it can be copied as whole bytes.
void staircaseRecords(Bits &b, int edges)
{
    b.ubits(4, 1).ubits(4, 0);
    moveToWithFill(b, 0, 0);
    for (int i = 0; i < edges; ++i)
        b.ubits(1, 1).ubits(1, 1).ubits(4, 0).ubits(1, 0).ubits(1, i % 2).sbits(2, 1);
    b.ubits(1, 0).ubits(5, 0).align();
}

} // namespace

QByteArray staircaseShape(int id, int edges)
{
    Bits b;
    b.u16(id).rect(0, 1000, 0, 1000);
    b.u8(1).u8(0x00).u8(0).u8(0).u8(255);
    b.u8(0);
    staircaseRecords(b, edges);
    return tag(2, b.data(), true);
}

QByteArray staircaseMorph(int id, int edges)
{
    Bits start;
    staircaseRecords(start, edges);
    Bits b;
    b.u16(id).rect(0, 1000, 0, 1000).rect(0, 1000, 0, 1000);
    QByteArray startEdges = start.data();
    b.u32(uint32_t(1 + 9 + 1 + startEdges.size())); // styles, then the start edges
    // The offset counts from after its own field to the end edges. That is fill count 1, plus fill
    // type 1, plus two 4-byte colours (8), plus line count 1, which makes 11, plus the start
    // edges. u32 writes the colours as the bytes FF 00 00 FF and 00 FF 00 FF.
    b.u8(1).u8(0x00).u32(0xFF0000FF).u32(0xFF00FF00).u8(0);
    // Both copies carry their own fill and line bit counts, so start and end are the same
    // staircase.
    b.bytes(startEdges).bytes(startEdges);
    return tag(46, b.data(), true);
}

QByteArray zigzagShape(int id, int edges, int heightTwips)
{
    Bits b;
    b.u16(id).rect(0, edges, 0, heightTwips);
    b.u8(1).u8(0x00).u8(0).u8(128).u8(0);
    b.u8(0);
    b.ubits(4, 1).ubits(4, 0);
    moveToWithFill(b, 0, 0);
    // Deltas are 17 bits (count 15 + 2), so heights can reach 65535 twips. Each edge moves one
    // twip right and +height on even i, −height on odd i.
    for (int i = 0; i < edges; ++i)
        b.ubits(1, 1).ubits(1, 1).ubits(4, 15).ubits(1, 1).sbits(17, 1).sbits(17, i % 2 ? -heightTwips : heightTwips);
    // With an even edge count the path is back at y = 0, so this edge runs −edges back to the
    // origin.
    b.ubits(1, 1).ubits(1, 1).ubits(4, 15).ubits(1, 1).sbits(17, -edges).sbits(17, 0);
    b.ubits(1, 0).ubits(5, 0);
    return tag(2, b.data(), true);
}

QByteArray fontAndLongText(int fontId, int textId, int count, int length)
{
    Bits font;
    // Flags 0x08 | 0x04 select 32-bit offsets and 16-bit codes, followed by language 0, the
    // one-letter name f, and the glyph count.
    font.u16(fontId).u8(0x08 | 0x04).u8(0).u8(1).u8('f').u16(count);
    // Offsets count from the start of the table, which holds count glyph offsets plus the
    // code-table offset, with 2 bytes per glyph. For count 2: a 12-byte table, offsets 12 and 14,
    // and the code table at 16.
    const uint32_t tableSize = uint32_t(count + 1) * 4;
    for (int i = 0; i <= count; ++i)
        font.u32(tableSize + uint32_t(i) * 2); // the last is the code table's offset
    // 0x10 declares one fill bit and no line bits, then 0 ends the glyph at once.
    for (int i = 0; i < count; ++i)
        font.u8(0x10).u8(0); // no edges
    // Codes run from 1 to count, so count must not exceed 65535.
    for (int i = 0; i < count; ++i)
        font.u16(i + 1);
    Bits text;
    text.u16(textId).rect(0, 2000, 0, 2000);
    // The first flag byte sets has-text and has-font, the second sets use-outlines; the font
    // height is 240 twips.
    text.u8(0x80 | 0x01).u8(0x01).u16(fontId).u16(240);
    text.u8(0); // no variable name
    // The UTF-8 form of the character whose code is count, repeated length times and ended by a
    // zero byte.
    const QByteArray last = QString(QChar(char16_t(count))).toUtf8();
    text.bytes(last.repeated(length)).u8(0);
    return tag(48, font.data(), true) + tag(37, text.data(), true);
}

QByteArray bitmapPlacedFaded(int side, int count)
{
    // Format 5 with the same four bytes for every pixel; side 4096 gives 4096 × 4096 × 4 =
    // 67,108,864 bytes before zlib.
    const QByteArray pixels = QByteArray("\xFF\x20\x40\x60", 4).repeated(qsizetype(side) * side);
    QByteArray tags = tag(20, Bits().u16(1).u8(5).u16(side).u16(side).bytes(zlibCompress(pixels)).data(), true);
    Bits shape;
    shape.u16(2).rect(0, side * 20, 0, side * 20);
    shape.u8(1).u8(0x41).u16(1);
    // Fill type 0x41 uses bitmap 1 clipped. The matrix scales by 20.0 in 16.16 fixed point (20 <<
    // 16 = 1,310,720, which needs 23 signed bits), so one bitmap pixel covers 20 twips.
    shape.ubits(1, 1).ubits(5, 23).sbits(23, 20 << 16).sbits(23, 20 << 16).ubits(1, 0).ubits(5, 0).align();
    shape.u8(0).ubits(4, 1).ubits(4, 0);
    moveToWithFill(shape, 0, 0);
    const int d[4][2] = {{side * 20, 0}, {0, side * 20}, {-side * 20, 0}, {0, -side * 20}};
    for (const auto &e : d)
        shape.ubits(1, 1).ubits(1, 1).ubits(4, 15).ubits(1, 1).sbits(17, e[0]).sbits(17, e[1]);
    shape.ubits(1, 0).ubits(5, 0);
    tags += tag(32, shape.data());
    for (int depth = 1; depth <= count; ++depth) {
        Bits place;
        // Flags are has-character, has-matrix and has-colour-transform, and each depth shifts one
        // twip further. The transform has only 10-bit multiply terms: 256 (1.0 in 8.8) for red,
        // green and blue, and 128 (0.5) for alpha.
        place.u8(0x02 | 0x04 | 0x08).u16(depth).u16(2).translate(depth, depth);
        place.ubits(1, 0).ubits(1, 1).ubits(4, 10).sbits(10, 256).sbits(10, 256).sbits(10, 256).sbits(10, 128);
        tags += tag(26, place.data());
    }
    return tags;
}

QByteArray quarterSizeBitmap(int side)
{
    QByteArray pixels;
    const char stripes[4][4] = {{'\xFF', '\xE0', '\x30', '\x30'}, {'\xFF', '\x30', '\xA0', '\x30'},
        {'\xFF', '\x30', '\x30', '\xE0'}, {'\xFF', '\xF0', '\xF0', '\x30'}};
    // The stripe index (x / 3 + y / 5) % 4 gives diagonal bands; for x = 7, y = 12 it is (2 + 2) %
    // 4 = 0.
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            pixels.append(stripes[(x / 3 + y / 5) % 4], 4);
    }
    QByteArray tags = tag(20, Bits().u16(1).u8(5).u16(side).u16(side).bytes(zlibCompress(pixels)).data(), true);
    const int edge = side * 5; // twips: a quarter of a pixel of the stage for each bitmap pixel
    Bits shape;
    shape.u16(2).rect(0, edge, 0, edge);
    shape.u8(1).u8(0x41).u16(1);
    // A scale of 5.0 (5 << 16) maps each bitmap pixel onto 5 twips, matching the edge length of
    // side × 5.
    shape.ubits(1, 1).ubits(5, 22).sbits(22, 5 << 16).sbits(22, 5 << 16).ubits(1, 0).ubits(5, 0).align();
    shape.u8(0).ubits(4, 1).ubits(4, 0);
    moveToWithFill(shape, 0, 0);
    const int d[4][2] = {{edge, 0}, {0, edge}, {-edge, 0}, {0, -edge}};
    for (const auto &e : d)
        shape.ubits(1, 1).ubits(1, 1).ubits(4, 15).ubits(1, 1).sbits(17, e[0]).sbits(17, e[1]);
    shape.ubits(1, 0).ubits(5, 0);
    return tags + tag(32, shape.data()) + placeObject2(1, 2);
}

QByteArray wideFont(int fontId, const std::vector<uint16_t> &codes)
{
    Bits font;
    font.u16(fontId).u8(0x04).u8(0).u8(1).u8('f').u16(int(codes.size()));
    // Only wide codes are set, so offsets are 16 bits. With three codes the offsets are 8, 10 and
    // 12, and the code table sits at 14.
    for (size_t i = 0; i <= codes.size(); ++i)
        font.u16(int((codes.size() + 1) * 2 + i * 2));
    for (size_t i = 0; i < codes.size(); ++i)
        font.u8(0x10).u8(0);
    for (uint16_t code : codes)
        font.u16(code);
    return tag(48, font.data());
}

QByteArray staticText(int id, int fontId, const std::vector<std::vector<int>> &linesBottomFirst)
{
    Bits text;
    // Identity matrix, then 8 bits per glyph index and 16 per advance, so indices stay within 0 to
    // 255.
    text.u16(id).rect(0, 4000, 0, 2000).translate(0, 0).u8(8).u8(16);
    int y = 1000 + 300 * int(linesBottomFirst.size() - 1);
    for (const auto &line : linesBottomFirst) {
        // Flags are record type, font, colour, y offset and x offset. The fields that follow are
        // the font id, black RGB, x 100, y, and a height of 240.
        text.u8(0x80 | 0x08 | 0x04 | 0x02 | 0x01).u16(fontId).u8(0).u8(0).u8(0).u16(100).u16(y).u16(240);
        // The glyph count is one byte, so a line holds at most 255 glyphs.
        text.u8(int(line.size()));
        for (int glyph : line)
            text.ubits(8, uint32_t(glyph)).sbits(16, 200);
        text.align();
        y -= 300;
    }
    text.u8(0);
    return tag(11, text.data());
}

QByteArray placeObject2(int depth, int characterId, int x, int y, bool move)
{
    Bits b;
    // 0x02 is has-character, 0x04 has-matrix and 0x01 move; x and y are twips.
    b.u8(0x02 | 0x04 | (move ? 0x01 : 0)).u16(depth).u16(characterId).translate(x, y);
    return tag(26, b.data());
}

QByteArray showFrame()
{
    return tag(1, {});
}

namespace {

// LZMA "alone" output is 5 property bytes, an 8-byte size and the data; the file wants
// a 4-byte compressed length and the properties, without the size.
QByteArray lzmaCompress(const QByteArray &in)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream ls = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&ls, &options) != LZMA_OK)
        throw std::runtime_error("lzma encoder");
    QByteArray out(in.size() + 1024, '\0');
    ls.next_in = reinterpret_cast<const uint8_t *>(in.constData());
    ls.avail_in = size_t(in.size());
    ls.next_out = reinterpret_cast<uint8_t *>(out.data());
    ls.avail_out = size_t(out.size());
    // Loops until lzma_code returns anything but LZMA_OK, which is normally LZMA_STREAM_END after
    // all input is flushed.
    while (lzma_code(&ls, LZMA_FINISH) == LZMA_OK) { }
    out.resize(qsizetype(ls.total_out));
    lzma_end(&ls);
    QByteArray data = out.mid(13);
    return Bits().u32(uint32_t(data.size())).bytes(out.left(5)).bytes(data).data();
}

} // namespace

QByteArray zlibCompress(const QByteArray &in)
{
    // compressBound gives the worst-case size; compress then sets size to the bytes actually
    // written, and the array is cut to that.
    uLongf size = compressBound(uLong(in.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(in.constData()),
        uLong(in.size()));
    out.resize(qsizetype(size));
    return out;
}

QByteArray movie(const QByteArray &tags, Form form, int width, int height, int frames)
{
    // Stage in twips (20 per pixel), frame rate 12 in 8.8 fixed point (bytes 00 0C), frame count,
    // the tags, then an End tag (00 00).
    QByteArray body = Bits().rect(0, width * 20, 0, height * 20).u16(12 << 8).u16(frames).data() + tags + tag(0, {});
    const char *signature = form == Form::Plain ? "FWS" : form == Form::Zlib ? "CWS" : "ZWS";
    QByteArray stored = form == Form::Plain ? body : form == Form::Zlib ? zlibCompress(body) : lzmaCompress(body);
    // Version 10. For every form, the length field is the uncompressed body plus the 8-byte
    // header.
    return Bits().bytes(signature).u8(10).u32(uint32_t(body.size() + 8)).bytes(stored).data();
}

std::vector<NamedMovie> hostileMovies()
{
    const QByteArray place = placeObject2(1, 1) + showFrame();
    QByteArray zigzags = zigzagShape(1, 20000, 15000);
    // The same 20000-edge, 15000-twip zigzag is placed at 100 depths.
    for (int depth = 1; depth <= 100; ++depth)
        zigzags += placeObject2(depth, 1);
    // Every movie but the last is zlib-compressed; the last is plain, with a 600,000-twip-square
    // stage.
    return {
        {"shape-14m-edges.swf", movie(staircaseShape(1, 14'000'000) + place, Form::Zlib)},
        {"shape-60m-edges.swf", movie(staircaseShape(1, 60'000'000) + place, Form::Zlib)},
        {"morph-10m-edges.swf", movie(staircaseMorph(1, 10'000'000) + place, Form::Zlib)},
        {"zigzag-100-placements.swf", movie(zigzags + showFrame(), Form::Zlib, 1000, 750)},
        {"bitmap-4096-faded-100.swf", movie(bitmapPlacedFaded(4096, 100) + showFrame(), Form::Zlib, 400, 400)},
        {"font-65535-codes-2m-chars.swf",
            movie(fontAndLongText(1, 2, 65535, 2'000'000) + placeObject2(1, 2) + showFrame(), Form::Zlib)},
        {"stage-30000.swf", movie(showFrame(), Form::Plain, 30000, 30000)},
    };
}

} // namespace swftest
