/*
 * Packs a text as four little-endian length bytes followed by its raw deflate stream, and unpacks
 * that back into a string of exactly the stated length. Each stream is set up on its first use and
 * reset for each later text; Streams ends whichever was set up when the packer is destroyed. An
 * empty text packs to empty bytes and unpacks from them, and damaged bytes or a failing zlib call
 * throw std::runtime_error.
 */
#include "client/core/search/textpacking.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace search {

namespace {

// Negative window bits make zlib write and read raw deflate with a 2^15-byte window and no header
// or check.
constexpr int RawDeflate = -15; // the largest window, no header
constexpr int LengthBytes = 4;
// Texts are pages and documents: a longer one is not what was stored.
constexpr std::uint32_t MaxTextBytes = 512u << 20;

} // namespace

// Holds both zlib streams with a flag for each that tells whether it was set up, so the destructor
// ends only those.
struct TextPacker::Streams {
    z_stream deflater {};
    z_stream inflater {};
    bool deflating = false, inflating = false;

    ~Streams()
    {
        if (deflating)
            deflateEnd(&deflater);
        if (inflating)
            inflateEnd(&inflater);
    }
};

TextPacker::TextPacker()
    : m_streams(std::make_unique<Streams>())
{
}

TextPacker::~TextPacker() = default;

QByteArray TextPacker::pack(std::string_view text)
{
    if (text.empty())
        return {};
    // The limit also keeps the length within the four length bytes and within zlib's uInt counts.
    if (text.size() > MaxTextBytes)
        throw std::runtime_error("a text of " + std::to_string(text.size()) + " bytes is too long to index");
    z_stream &stream = m_streams->deflater;
    if (!m_streams->deflating) {
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, RawDeflate, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib cannot deflate");
        m_streams->deflating = true;
    }
    // A reset keeps the stream's allocations and clears what the last text left behind.
    deflateReset(&stream);
    const auto length = std::uint32_t(text.size());
    // deflateBound gives the most the deflated text can take, so a single Z_FINISH call fits in
    // the buffer, which is then cut to what was written.
    QByteArray packed(qsizetype(LengthBytes + deflateBound(&stream, length)), Qt::Uninitialized);
    // The length goes out low byte first: 0x00012345 is written as 45 23 01 00.
    for (int k = 0; k < LengthBytes; ++k)
        packed[k] = char(length >> (8 * k));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    stream.avail_in = length;
    stream.next_out = reinterpret_cast<Bytef *>(packed.data() + LengthBytes);
    stream.avail_out = uInt(packed.size() - LengthBytes);
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("zlib could not deflate a text");
    packed.truncate(qsizetype(LengthBytes + stream.total_out));
    return packed;
}

std::string TextPacker::unpack(const QByteArray &packed)
{
    if (packed.isEmpty())
        return {};
    std::uint32_t length = 0;
    // The loop stops at the end of the array, so a short array is read without overrun and then
    // rejected below.
    for (int k = 0; k < LengthBytes && k < packed.size(); ++k)
        length |= std::uint32_t(static_cast<unsigned char>(packed[k])) << (8 * k);
    if (packed.size() <= LengthBytes || length > MaxTextBytes)
        throw std::runtime_error("a stored text is damaged");
    z_stream &stream = m_streams->inflater;
    if (!m_streams->inflating) {
        if (inflateInit2(&stream, RawDeflate) != Z_OK)
            throw std::runtime_error("zlib cannot inflate");
        m_streams->inflating = true;
    }
    inflateReset(&stream);
    // The stored length sizes the output, so the stream must give exactly that many bytes. One
    // that ends early, or still has more once the buffer is full, counts as damaged.
    std::string text(length, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData() + LengthBytes));
    stream.avail_in = uInt(packed.size() - LengthBytes);
    stream.next_out = reinterpret_cast<Bytef *>(text.data());
    stream.avail_out = length;
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out != length)
        throw std::runtime_error("a stored text is damaged");
    return text;
}

} // namespace search
