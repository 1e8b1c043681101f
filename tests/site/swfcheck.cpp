/*
 * Parses a movie's bytes back into its parts so tests can check what the site wrote. parse reads
 * the 8-byte header and inflates the body with zlib for the compressed signature. It then skips
 * the stage rectangle with a BitReader, reads the frame count and splits the rest into tags until
 * the body ends. ShapeEdges walks one shape tag's body the same way, byte fields by offset and
 * packed fields through a BitReader, and counts its edge records. Reads past the end and
 * unexpected layouts throw std::runtime_error.
 */
#include "tests/site/swfcheck.h"

#include <zlib.h>

#include <stdexcept>

namespace swfcheck {

namespace {

// Little-endian: the bytes 34 12 give 0x1234; throws when the two bytes would pass the end.
std::uint32_t u16(std::string_view b, size_t at)
{
    if (at + 2 > b.size())
        throw std::runtime_error("movie ends inside a field");
    return std::uint8_t(b[at]) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}

// Low half first, so the bytes 78 56 34 12 give 0x12345678.
std::uint32_t u32(std::string_view b, size_t at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}

// Reads packed fields most significant bit first from a starting byte; its position counts bits,
// so fields may cross byte boundaries.
class BitReader {
public:
    BitReader(std::string_view bytes, size_t at)
        : m_bytes(bytes)
        , m_bit(at * 8)
    {
    }
    std::uint32_t bits(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++m_bit) {
            if (m_bit / 8 >= m_bytes.size())
                throw std::runtime_error("bit field beyond the end");
            // Example: reading bits(3) from byte 0xA0 takes 1, 0, 1 and yields 5.
            value = value << 1 | ((std::uint8_t(m_bytes[m_bit / 8]) >> (7 - m_bit % 8)) & 1);
        }
        return value;
    }
    // Rounds up to a byte boundary: bit 65 becomes 72, while a position already on a boundary
    // stays.
    void align() { m_bit = (m_bit + 7) / 8 * 8; }
    size_t byte() const { return m_bit / 8; }
    void skipBytes(size_t n) { m_bit += n * 8; }

private:
    std::string_view m_bytes;
    size_t m_bit;
};

// A rectangle is a 5-bit width and four values of that width; width 15 reads 5 + 60 = 65 bits, and
// align leaves the reader at byte 9.
void skipRect(BitReader &reader)
{
    const int width = int(reader.bits(5));
    reader.bits(width * 4);
    reader.align();
}

// Two optional pairs, each present only when its flag bit is set and sized by its own 5-bit width,
// then one pair that is always there.
void skipMatrix(BitReader &reader)
{
    for (int part = 0; part < 2; ++part) {
        if (reader.bits(1)) {
            const int width = int(reader.bits(5));
            reader.bits(width * 2);
        }
    }
    const int width = int(reader.bits(5));
    reader.bits(width * 2);
    reader.align();
}

} // namespace

Movie parse(std::string_view bytes)
{
    if (bytes.size() < 8)
        throw std::runtime_error("too short for a movie");
    Movie movie;
    movie.signature = std::string(bytes.substr(0, 3));
    movie.version = std::uint8_t(bytes[3]);
    movie.declaredLength = u32(bytes, 4);
    std::string body;
    // The declared length counts the 8 header bytes, so the inflated body must come to that length
    // minus 8; uncompress reports how much it actually filled.
    if (movie.signature == "CWS") {
        body.resize(movie.declaredLength - 8);
        uLongf size = uLongf(body.size());
        if (uncompress(reinterpret_cast<Bytef *>(body.data()), &size, reinterpret_cast<const Bytef *>(bytes.data() + 8),
                uLong(bytes.size() - 8))
            != Z_OK)
            throw std::runtime_error("compressed body does not inflate to the declared length");
        body.resize(size);
    } else if (movie.signature == "FWS") {
        body = bytes.substr(8);
    } else {
        throw std::runtime_error("unknown signature");
    }
    // Measured from what was really read, so a test can compare it with declaredLength.
    movie.realLength = std::uint32_t(8 + body.size());

    BitReader reader(body, 0);
    skipRect(reader);
    // The rectangle ends on a byte, so byte() is where the following byte fields begin.
    size_t at = reader.byte() + 2; // frame rate
    movie.frameCount = int(u16(body, at));
    at += 2;
    while (at < body.size()) {
        // A tag header packs the code into the upper 10 bits and the length into the lower 6:
        // 0x0040 is code 1 with no body, and 0x0085 is code 2 with 5 bytes.
        const std::uint32_t head = u16(body, at);
        at += 2;
        size_t length = head & 0x3F;
        // All six length bits set mean the real length follows as a 32-bit value.
        if (length == 0x3F) {
            length = u32(body, at);
            at += 4;
        }
        if (at + length > body.size())
            throw std::runtime_error("tag runs past the end");
        movie.tags.push_back({std::uint16_t(head >> 6), body.substr(at, length)});
        at += length;
    }
    return movie;
}

int ShapeEdges(std::string_view body)
{
    // Starts two bytes in, past the field that comes ahead of the bounds rectangle.
    BitReader reader(body, 2);
    skipRect(reader);
    size_t at = reader.byte();
    // Only two fill style types are understood: 0x00 with three further bytes, and 0x41 with two
    // bytes and then a matrix. Any other type throws.
    const int fills = std::uint8_t(body.at(at++));
    for (int i = 0; i < fills; ++i) {
        const int type = std::uint8_t(body.at(at++));
        if (type == 0x00) {
            at += 3;
        } else if (type == 0x41) {
            BitReader matrix(body, at + 2);
            skipMatrix(matrix);
            at = matrix.byte();
        } else {
            throw std::runtime_error("unexpected fill style");
        }
    }
    // The line style count must be zero.
    if (body.at(at++) != 0)
        throw std::runtime_error("unexpected line styles");
    BitReader records(body, at);
    // These widths size the style indexes that a style-change record may carry.
    const int fillBits = int(records.bits(4));
    const int lineBits = int(records.bits(4));
    int edges = 0;
    for (;;) {
        // A set first bit marks an edge, whose 4-bit width is stored less 2. A straight edge
        // carries two values when its next flag is set, otherwise a flag and one value; a curve
        // carries four. Stored 3 means width 5.
        if (records.bits(1)) {
            const bool straight = records.bits(1);
            const int width = int(records.bits(4)) + 2;
            if (straight)
                records.bits(records.bits(1) ? 2 * width : 1 + width);
            else
                records.bits(4 * width);
            ++edges;
            continue;
        }
        // Five flag bits; all zero ends the records.
        const std::uint32_t flags = records.bits(5);
        if (flags == 0)
            break;
        if (flags & 0x10)
            throw std::runtime_error("unexpected new styles");
        // The lowest flag is a move, carrying two values of their own 5-bit width.
        if (flags & 0x01)
            records.bits(int(records.bits(5)) * 2);
        // Each of the next three flags adds one style index: two of fillBits, one of lineBits.
        records.bits(((flags >> 1) & 1) * fillBits + ((flags >> 2) & 1) * fillBits + ((flags >> 3) & 1) * lineBits);
    }
    // Records end on a byte boundary, which must be exactly the tag's end.
    records.align();
    if (records.byte() != body.size())
        throw std::runtime_error("shape records end before the tag does");
    return edges;
}

} // namespace swfcheck
