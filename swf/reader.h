// Bounds-checked reading of the little-endian, bit-packed structures of an SWF body.
#pragma once

#include <QTransform>

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace swf {

// A movie that cannot be read; the message says what was wrong and where.
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba &) const = default;
};

// Twips rectangle as stored in the file.
struct Rect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    int32_t width() const { return xMax - xMin; }
    int32_t height() const { return yMax - yMin; }
};

// Multiply terms in 1/256 units, add terms in channel units.
struct ColorTransform {
    int32_t mul[4] = {256, 256, 256, 256};
    int32_t add[4] = {0, 0, 0, 0};
    bool isIdentity() const;
    auto operator<=>(const ColorTransform &) const = default;
    Rgba apply(Rgba c) const;
    // This transform applied after the inner one.
    ColorTransform compose(const ColorTransform &inner) const;
};

class Reader {
public:
    Reader(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    size_t pos() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    const uint8_t *cursor() const { return m_data + m_pos; }

    uint8_t u8();
    uint16_t u16();
    int16_t s16() { return int16_t(u16()); }
    uint32_t u32();
    float f32();
    void skip(size_t n);
    // Bytes up to and including a terminating zero, without it.
    std::string cstring();
    Reader sub(size_t n); // the next n bytes as a reader of their own

    uint32_t ubits(int n);
    int32_t sbits(int n);
    double fbits(int n) { return sbits(n) / 65536.0; }
    bool bit() { return ubits(1) != 0; }
    void align() { m_bitCount = 0; }

    Rect rect();
    QTransform matrix();
    Rgba rgb();
    Rgba rgba();
    ColorTransform colorTransform(bool withAlpha);

    // Throws unless n items of at least itemBytes each can still follow.
    void requireItems(size_t n, size_t itemBytes) const;

private:
    void need(size_t n) const;

    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
    uint8_t m_bitBuffer = 0;
    int m_bitCount = 0;
};

} // namespace swf
