// The 8-byte file header and the three forms of the body: plain, zlib and LZMA.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace swf {

// No movie body is inflated beyond this, whatever its header claims.
constexpr uint32_t MaxBodySize = 128u << 20;

struct Container {
    char compression = 'F';
    int version = 0;
    uint32_t fileLength = 0; // as the header states it
    QByteArray body; // everything after the 8-byte header, uncompressed
};

// Throws ParseError for a wrong signature or a body that cannot be decompressed.
// The body is cut at the stated file length, which is capped at MaxBodySize.
Container openContainer(const QByteArray &file);

// Inflates zlib data into at most limit bytes, keeping what a truncated stream held;
// throws ParseError when nothing can be decoded.
QByteArray inflateZlib(const uint8_t *data, size_t size, size_t limit);

// Zlib data inflated a piece at a time, for data too large to hold inflated as a whole.
class InflateStream {
public:
    // Throws ParseError when the inflater cannot be set up.
    InflateStream(const uint8_t *data, size_t size);
    ~InflateStream();
    InflateStream(const InflateStream &) = delete;
    InflateStream &operator=(const InflateStream &) = delete;

    // Fills out with the next size bytes; what a short or broken stream lacks reads as zeros.
    // Returns how many bytes the stream gave.
    size_t read(uint8_t *out, size_t size);
    // The stream stopped on corrupt data rather than at its end or the end of the input.
    bool broken() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace swf
