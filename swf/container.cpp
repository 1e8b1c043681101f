#include "swf/container.h"

#include "swf/reader.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <string>

namespace swf {
namespace {

constexpr size_t ChunkSize = 64 * 1024;

// Grows out by a chunk of at most the room left under limit; returns where and how much.
std::pair<char *, size_t> growBy(QByteArray &out, size_t limit)
{
    size_t chunk = std::min(ChunkSize, limit - size_t(out.size()));
    qsizetype old = out.size();
    out.resize(old + qsizetype(chunk));
    return {out.data() + old, chunk};
}

QByteArray inflateLzma(const uint8_t *data, size_t size, size_t limit)
{
    // The file stores a 4-byte compressed length and 5 property bytes; the LZMA "alone"
    // decoder wants the properties followed by an 8-byte uncompressed size.
    if (size < 9)
        throw ParseError("LZMA header truncated");
    QByteArray alone(reinterpret_cast<const char *>(data + 4), 5);
    uint64_t unknownSize = UINT64_MAX;
    alone.append(reinterpret_cast<const char *>(&unknownSize), 8);
    alone.append(reinterpret_cast<const char *>(data + 9), qsizetype(size - 9));

    lzma_stream ls = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&ls, 256u << 20) != LZMA_OK)
        throw ParseError("LZMA initialisation failed");
    ls.next_in = reinterpret_cast<const uint8_t *>(alone.constData());
    ls.avail_in = size_t(alone.size());
    QByteArray out;
    lzma_ret rc = LZMA_OK;
    while (rc == LZMA_OK && size_t(out.size()) < limit) {
        auto [at, chunk] = growBy(out, limit);
        ls.next_out = reinterpret_cast<uint8_t *>(at);
        ls.avail_out = chunk;
        rc = lzma_code(&ls, ls.avail_in ? LZMA_RUN : LZMA_FINISH);
        out.chop(qsizetype(ls.avail_out));
        if (ls.avail_in == 0 && ls.avail_out != 0 && rc == LZMA_OK)
            break;
    }
    lzma_end(&ls);
    if (out.isEmpty() && rc != LZMA_OK && rc != LZMA_STREAM_END)
        throw ParseError("LZMA body is corrupt");
    return out;
}

} // namespace

// A truncated stream keeps what was decoded, as a partly downloaded movie still shows its first
// frames. The body is inflated into one block: a body grown step by step is copied as it grows
// and leaves freed copies behind, together larger than the body.
QByteArray inflateZlib(const uint8_t *data, size_t size, size_t limit)
{
    InflateStream in(data, size);
    QByteArray out(qsizetype(limit), Qt::Uninitialized);
    out.resize(qsizetype(in.read(reinterpret_cast<uint8_t *>(out.data()), limit)));
    if (out.isEmpty() && in.broken())
        throw ParseError("zlib data is corrupt");
    out.squeeze();
    return out;
}

struct InflateStream::State {
    z_stream zs {};
    bool ended = false;
    bool broken = false;
};

InflateStream::InflateStream(const uint8_t *data, size_t size)
    : m_state(std::make_unique<State>())
{
    if (inflateInit(&m_state->zs) != Z_OK)
        throw ParseError("zlib initialisation failed");
    m_state->zs.next_in = const_cast<Bytef *>(data);
    m_state->zs.avail_in = uInt(std::min<size_t>(size, UINT32_MAX));
}

InflateStream::~InflateStream()
{
    inflateEnd(&m_state->zs);
}

size_t InflateStream::read(uint8_t *out, size_t size)
{
    z_stream &zs = m_state->zs;
    zs.next_out = out;
    zs.avail_out = uInt(size);
    while (!m_state->ended && zs.avail_out > 0) {
        const int rc = inflate(&zs, Z_NO_FLUSH);
        m_state->ended = rc != Z_OK;
        // Running out of input is a stream cut short, not a broken one.
        m_state->broken = rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR;
    }
    const size_t produced = size - zs.avail_out;
    std::fill_n(zs.next_out, zs.avail_out, uint8_t(0));
    return produced;
}

bool InflateStream::broken() const
{
    return m_state->broken;
}

Container openContainer(const QByteArray &file)
{
    if (file.size() < 8)
        throw ParseError("file too short for an SWF header");
    const auto *bytes = reinterpret_cast<const uint8_t *>(file.constData());
    char c = char(bytes[0]);
    if ((c != 'F' && c != 'C' && c != 'Z') || bytes[1] != 'W' || bytes[2] != 'S')
        throw ParseError("not an SWF file (signature FWS, CWS or ZWS expected)");
    Container out;
    out.compression = c;
    out.version = bytes[3];
    out.fileLength = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    size_t limit = out.fileLength < 8 ? 0 : std::min<size_t>(out.fileLength - 8, MaxBodySize);
    const uint8_t *rest = bytes + 8;
    size_t restSize = size_t(file.size()) - 8;
    if (c == 'F')
        out.body = QByteArray(reinterpret_cast<const char *>(rest), qsizetype(std::min(restSize, limit)));
    else if (c == 'C')
        out.body = inflateZlib(rest, restSize, limit);
    else
        out.body = inflateLzma(rest, restSize, limit);
    return out;
}

} // namespace swf
