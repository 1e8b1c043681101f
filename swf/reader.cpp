/*
 * Reads an SWF body through a cursor over borrowed bytes. Whole-byte reads first call align, which
 * drops any unread bits of the current byte. Bit reads take bits most-significant first from a
 * buffered byte. need throws ParseError before any read would pass the end. rect, matrix and
 * colorTransform build on the bit reads, and ColorTransform applies, tests and chains the colour
 * terms they produce.
 */
#include "swf/reader.h"

#include <algorithm>
#include <cstring>

namespace swf {

bool ColorTransform::isIdentity() const
{
    for (int i = 0; i < 4; ++i) {
        if (mul[i] != 256 || add[i] != 0)
            return false;
    }
    return true;
}

Rgba ColorTransform::apply(Rgba c) const
{
    // Multiplies in 1/256 units, then adds and clamps to a byte. For example, mul 128 and add 10
    // turn 200 into 200*128/256+10 = 110.
    auto channel = [this](int i, int v) { return uint8_t(std::clamp(v * mul[i] / 256 + add[i], 0, 255)); };
    return {channel(0, c.r), channel(1, c.g), channel(2, c.b), channel(3, c.a)};
}

ColorTransform ColorTransform::compose(const ColorTransform &inner) const
{
    ColorTransform out;
    for (int i = 0; i < 4; ++i) {
        // Products are clamped so that long chains of nested transforms cannot overflow.
        out.mul[i] = std::clamp(int64_t(mul[i]) * inner.mul[i] / 256, int64_t(-1 << 20), int64_t(1 << 20));
        // The inner add is scaled by the outer multiply before the outer add is added. With outer
        // mul 128 and add 5 over inner add 20, the result is 20*128/256+5 = 15.
        out.add[i] = std::clamp(int64_t(inner.add[i]) * mul[i] / 256 + add[i], int64_t(-1 << 20), int64_t(1 << 20));
    }
    return out;
}

void Reader::need(size_t n) const
{
    if (n > remaining())
        throw ParseError("unexpected end of data at byte " + std::to_string(m_pos));
}

void Reader::requireItems(size_t n, size_t itemBytes) const
{
    // The count is divided rather than multiplied so that a huge count cannot overflow. An item
    // size of 0 checks nothing.
    if (itemBytes && n > remaining() / itemBytes)
        throw ParseError("count " + std::to_string(n) + " exceeds the data at byte " + std::to_string(m_pos));
}

uint8_t Reader::u8()
{
    align();
    need(1);
    return m_data[m_pos++];
}

uint16_t Reader::u16()
{
    align();
    need(2);
    // Little-endian: the first byte is the low one.
    uint16_t v = uint16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

uint32_t Reader::u32()
{
    align();
    need(4);
    uint32_t v = uint32_t(m_data[m_pos]) | uint32_t(m_data[m_pos + 1]) << 8 | uint32_t(m_data[m_pos + 2]) << 16
        | uint32_t(m_data[m_pos + 3]) << 24;
    m_pos += 4;
    return v;
}

float Reader::f32()
{
    uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void Reader::skip(size_t n)
{
    align();
    need(n);
    m_pos += n;
}

std::string Reader::cstring()
{
    align();
    // The search stays within the remaining bytes, so a missing terminator throws instead of
    // reading on.
    const void *end = std::memchr(m_data + m_pos, 0, remaining());
    if (!end)
        throw ParseError("unterminated string at byte " + std::to_string(m_pos));
    std::string s(reinterpret_cast<const char *>(m_data + m_pos), static_cast<const uint8_t *>(end) - (m_data + m_pos));
    // The + 1 steps past the terminator, which is not part of the string.
    m_pos += s.size() + 1;
    return s;
}

Reader Reader::sub(size_t n)
{
    align();
    need(n);
    // The sub-reader counts from its own start, and this reader moves past those n bytes whatever
    // the sub-reader later reads.
    Reader r(m_data + m_pos, n);
    m_pos += n;
    return r;
}

uint32_t Reader::ubits(int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        // A new byte is fetched only when the buffer is spent. For example, ubits(3) over a byte
        // 101xxxxx gives 5 and leaves 5 bits buffered.
        if (m_bitCount == 0) {
            need(1);
            m_bitBuffer = m_data[m_pos++];
            m_bitCount = 8;
        }
        --m_bitCount;
        v = (v << 1) | ((m_bitBuffer >> m_bitCount) & 1);
    }
    return v;
}

int32_t Reader::sbits(int n)
{
    if (n == 0)
        return 0;
    uint32_t v = ubits(n);
    // This extends the sign from the top bit read, so with n = 3, 110 gives -2. At n = 32 the
    // value already fills the word.
    if (n < 32 && (v & (1u << (n - 1))))
        v |= ~0u << n;
    return int32_t(v);
}

Rect Reader::rect()
{
    align();
    // A 5-bit width is followed by four signed fields of that width. The final align puts the next
    // read on a byte boundary.
    int n = int(ubits(5));
    Rect r;
    r.xMin = sbits(n);
    r.xMax = sbits(n);
    r.yMin = sbits(n);
    r.yMax = sbits(n);
    align();
    return r;
}

QTransform Reader::matrix()
{
    align();
    double sx = 1, sy = 1, r0 = 0, r1 = 0;
    // Scale and rotate/skew are each present only when flagged and otherwise keep identity values;
    // the translation is always read. QTransform takes them as m11, m12, m21, m22, dx, dy.
    if (bit()) {
        int n = int(ubits(5));
        // These are 16.16 fixed point, so 65536 reads as 1.0.
        sx = fbits(n);
        sy = fbits(n);
    }
    if (bit()) {
        int n = int(ubits(5));
        r0 = fbits(n);
        r1 = fbits(n);
    }
    int n = int(ubits(5));
    double tx = sbits(n);
    double ty = sbits(n);
    align();
    return QTransform(sx, r0, r1, sy, tx, ty);
}

Rgba Reader::rgb()
{
    uint8_t r = u8(), g = u8(), b = u8();
    return {r, g, b, 255};
}

Rgba Reader::rgba()
{
    uint8_t r = u8(), g = u8(), b = u8(), a = u8();
    return {r, g, b, a};
}

ColorTransform Reader::colorTransform(bool withAlpha)
{
    align();
    ColorTransform cx;
    // The add flag comes before the multiply flag in the bits, but the multiply values are read
    // first. Without alpha, the fourth channel stays at identity.
    bool hasAdd = bit();
    bool hasMul = bit();
    int n = int(ubits(4));
    int channels = withAlpha ? 4 : 3;
    if (hasMul) {
        for (int i = 0; i < channels; ++i)
            cx.mul[i] = sbits(n);
    }
    if (hasAdd) {
        for (int i = 0; i < channels; ++i)
            cx.add[i] = sbits(n);
    }
    align();
    return cx;
}

} // namespace swf
