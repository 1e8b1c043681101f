#include "swf/bitmap.h"

#include "swf/container.h"

#include <QBuffer>
#include <QImageReader>

#include <functional>
#include <optional>

namespace swf {
namespace {

constexpr int DefineBitsCode = 6;
constexpr int DefineBitsLosslessCode = 20;
constexpr int DefineBitsJPEG3Code = 35;
constexpr int DefineBitsLossless2Code = 36;
constexpr int DefineBitsJPEG4Code = 90;

QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

void checkSize(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width * height > MaxBitmapPixels)
        throw ParseError("bitmap size " + std::to_string(width) + "x" + std::to_string(height) + " refused");
}

// Converters write JPEG streams with stray start/end markers (an FF D9 FF D8 before the
// image, or tables and image as two streams). Walks the marker segments before the first scan,
// passing over those stray markers, restart markers and fill bytes, and gives each segment,
// marker included, to visit; visit returns false to stop the walk. Returns where the scan
// starts, or nothing when the walk stopped or the data is not such a stream.
std::optional<size_t> walkJpegSegments(
    const QByteArray &in, const std::function<bool(uint8_t marker, QByteArrayView segment)> &visit)
{
    const auto *d = reinterpret_cast<const uint8_t *>(in.constData());
    const size_t n = size_t(in.size());
    size_t i = 0;
    while (i + 1 < n) {
        if (d[i] != 0xFF)
            return std::nullopt;
        uint8_t marker = d[i + 1];
        if (marker == 0xFF) {
            ++i;
        } else if (marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
        } else if (marker == 0xDA) {
            return i;
        } else {
            if (i + 3 >= n)
                return std::nullopt;
            size_t length = size_t(d[i + 2]) << 8 | d[i + 3];
            if (i + 2 + length > n || !visit(marker, QByteArrayView(in).sliced(qsizetype(i), qsizetype(2 + length))))
                return std::nullopt;
            i += 2 + length;
        }
    }
    return std::nullopt;
}

// The stream rebuilt as one: start marker, every marker segment, then the scans as they are.
QByteArray normalizedJpeg(const QByteArray &in)
{
    QByteArray out("\xFF\xD8", 2);
    std::optional<size_t> scan = walkJpegSegments(in, [&](uint8_t, QByteArrayView segment) {
        out.append(segment);
        return true;
    });
    if (!scan)
        return in;
    return out.append(QByteArrayView(in).sliced(qsizetype(*scan)));
}

// The size in a JPEG stream's frame header, read without decoding anything.
std::optional<QSize> jpegFrameSize(const QByteArray &in)
{
    std::optional<QSize> size;
    walkJpegSegments(in, [&](uint8_t marker, QByteArrayView segment) {
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && segment.size() >= 9) {
            const auto *b = reinterpret_cast<const uint8_t *>(segment.data());
            size = QSize(b[7] << 8 | b[8], b[5] << 8 | b[6]);
        }
        return !size;
    });
    return size;
}

bool isPngOrGif(const QByteArray &data)
{
    return data.startsWith("\x89PNG") || data.startsWith("GIF8");
}

QByteArray decodable(const QByteArray &data)
{
    return isPngOrGif(data) ? data : normalizedJpeg(data);
}

QSize imageSize(const QByteArray &data)
{
    if (!isPngOrGif(data)) {
        if (std::optional<QSize> size = jpegFrameSize(data)) {
            checkSize(size->width(), size->height());
            return *size;
        }
    }
    QByteArray bytes = decodable(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QSize size = QImageReader(&buffer).size();
    checkSize(size.width(), size.height());
    return size;
}

QImage decodeImage(const QByteArray &data, int reduction = 0)
{
    QByteArray bytes = decodable(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    checkSize(size.width(), size.height());
    if (reduction > 0)
        reader.setScaledSize(reducedPictureSize(size, reduction));
    QImage image = reader.read();
    if (image.isNull())
        throw ParseError("image data cannot be decoded: " + reader.errorString().toStdString());
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Colour channels of premultiplied pixels may not exceed their alpha; Flash clamps them.
QRgb premultiplied(int a, int r, int g, int b)
{
    return qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
}

// The colour of a JPEG with an alpha channel is stored premultiplied, as Flash writes it.
void applyAlpha(QImage &image, const QByteArray &alpha)
{
    const QImage colour = image.convertToFormat(QImage::Format_RGB32);
    image = QImage(colour.size(), QImage::Format_ARGB32_Premultiplied);
    const int w = colour.width();
    for (int y = 0; y < colour.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(colour.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            qsizetype at = qsizetype(y) * w + x;
            int a = at < alpha.size() ? uint8_t(alpha[at]) : 255;
            to[x] = premultiplied(a, qRed(from[x]), qGreen(from[x]), qBlue(from[x]));
        }
    }
}

QImage decodeJpegWithAlpha(Reader &r, int jpegVersion)
{
    uint32_t alphaOffset = r.u32();
    if (jpegVersion == 4)
        r.u16(); // deblocking strength
    if (alphaOffset > r.remaining())
        throw ParseError("alpha offset beyond the tag");
    QByteArray imageData = bytesOf(r.cursor(), alphaOffset);
    QImage image = decodeImage(imageData);
    r.skip(alphaOffset);
    if (!isPngOrGif(imageData) && r.remaining() > 0) {
        size_t pixels = size_t(image.width()) * size_t(image.height());
        applyAlpha(image, inflateZlib(r.cursor(), r.remaining(), pixels));
    }
    return image;
}

struct LosslessHeader {
    int format, width, height;
    bool alpha;
};

LosslessHeader readLosslessHeader(Reader &r, int code)
{
    LosslessHeader h {r.u8(), r.u16(), r.u16(), code == DefineBitsLossless2Code};
    checkSize(h.width, h.height);
    if (h.format != 3 && h.format != 4 && h.format != 5)
        throw ParseError("unknown lossless bitmap format " + std::to_string(h.format));
    return h;
}

// One row of a lossless bitmap's pixels into line: colour-mapped (3), 15-bit (4) or 32-bit (5).
void convertLosslessRow(
    int format, bool alpha, const uint8_t *row, const std::vector<QRgb> &table, QRgb *line, int width)
{
    switch (format) {
    case 3:
        for (int x = 0; x < width; ++x)
            line[x] = row[x] < table.size() ? table[row[x]] : 0;
        break;
    case 4:
        for (int x = 0; x < width; ++x) {
            int v = row[2 * x] << 8 | row[2 * x + 1];
            line[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
        }
        break;
    default:
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = row + 4 * x;
            line[x] = alpha ? premultiplied(p[0], p[1], p[2], p[3]) : qRgb(p[1], p[2], p[3]);
        }
    }
}

// Inflated a row at a time: a large bitmap never exists twice, packed and as pixels.
QImage decodeLossless(Reader &r, int code)
{
    const auto [format, width, height, alpha] = readLosslessHeader(r, code);
    const int tableSize = format == 3 ? r.u8() + 1 : 0;
    const size_t entryBytes = alpha ? 4 : 3;
    const size_t rowBytes = format == 3 ? (size_t(width) + 3) & ~size_t(3)
        : format == 4                   ? (size_t(width) * 2 + 3) & ~size_t(3)
                                        : size_t(width) * 4;
    InflateStream in(r.cursor(), r.remaining());
    std::vector<uint8_t> bytes(std::max(rowBytes, size_t(tableSize) * entryBytes));
    in.read(bytes.data(), size_t(tableSize) * entryBytes);
    std::vector<QRgb> table(static_cast<size_t>(tableSize));
    for (size_t i = 0; i < table.size(); ++i) {
        const uint8_t *e = bytes.data() + i * entryBytes;
        table[i] = alpha ? premultiplied(e[3], e[0], e[1], e[2]) : qRgb(e[0], e[1], e[2]);
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw ParseError("out of memory for a bitmap");
    for (int y = 0; y < height; ++y) {
        in.read(bytes.data(), rowBytes); // a short stream leaves the rest transparent black
        convertLosslessRow(format, alpha, bytes.data(), table, reinterpret_cast<QRgb *>(image.scanLine(y)), width);
    }
    return image;
}

bool isLossless(int code)
{
    return code == DefineBitsLosslessCode || code == DefineBitsLossless2Code;
}

int jpegVersionOf(int code)
{
    return code == DefineBitsJPEG3Code ? 3 : code == DefineBitsJPEG4Code ? 4 : 2;
}

} // namespace

PictureSource readPicture(Reader &r, int code, const QByteArray &tables)
{
    PictureSource source;
    source.tagCode = code;
    // The bytes stay where they are in the movie's body, which outlives its pictures; only the
    // old form with shared tables needs a copy of its own.
    source.data = code == DefineBitsCode
        ? tables + bytesOf(r.cursor(), r.remaining())
        : QByteArray::fromRawData(reinterpret_cast<const char *>(r.cursor()), qsizetype(r.remaining()));
    Reader header(reinterpret_cast<const uint8_t *>(source.data.constData()), size_t(source.data.size()));
    if (isLossless(code)) {
        LosslessHeader h = readLosslessHeader(header, code);
        source.size = QSize(h.width, h.height);
    } else if (jpegVersionOf(code) >= 3) {
        uint32_t alphaOffset = header.u32();
        if (code == DefineBitsJPEG4Code)
            header.u16();
        if (alphaOffset > header.remaining())
            throw ParseError("alpha offset beyond the tag");
        source.size = imageSize(bytesOf(header.cursor(), alphaOffset));
    } else {
        source.size = imageSize(source.data);
    }
    return source;
}

QSize reducedPictureSize(QSize size, int reduction)
{
    return QSize(((size.width() - 1) >> reduction) + 1, ((size.height() - 1) >> reduction) + 1);
}

QImage decodePicture(const PictureSource &source, int reduction)
{
    Reader r(reinterpret_cast<const uint8_t *>(source.data.constData()), size_t(source.data.size()));
    if (!isLossless(source.tagCode) && jpegVersionOf(source.tagCode) < 3)
        return decodeImage(source.data, reduction);
    QImage image = isLossless(source.tagCode) ? decodeLossless(r, source.tagCode)
                                              : decodeJpegWithAlpha(r, jpegVersionOf(source.tagCode));
    if (reduction == 0)
        return image;
    return image.scaled(reducedPictureSize(image.size(), reduction), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage colourTransformed(const QImage &image, const ColorTransform &cx)
{
    if (cx.isIdentity())
        return image;
    // The transform works on each channel alone: one table of 256 values per channel.
    uint8_t table[4][256];
    for (int v = 0; v < 256; ++v) {
        Rgba c = cx.apply({uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v)});
        table[0][v] = c.r;
        table[1][v] = c.g;
        table[2][v] = c.b;
        table[3][v] = c.a;
    }
    // Opaque pixels, most of any picture, all end with the same alpha: their channels go
    // through the transform and the premultiplication by one table each.
    const uint8_t opaqueAlpha = table[3][255];
    uint8_t opaque[3][256];
    for (int v = 0; v < 256; ++v) {
        const QRgb p = qPremultiply(qRgba(table[0][v], table[1][v], table[2][v], opaqueAlpha));
        opaque[0][v] = uint8_t(qRed(p));
        opaque[1][v] = uint8_t(qGreen(p));
        opaque[2][v] = uint8_t(qBlue(p));
    }
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        throw ParseError("out of memory for a colour-transformed bitmap");
    for (int y = 0; y < out.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = from[x];
            if (qAlpha(p) == 255) {
                to[x] = qRgba(opaque[0][qRed(p)], opaque[1][qGreen(p)], opaque[2][qBlue(p)], opaqueAlpha);
                continue;
            }
            const QRgb u = qUnpremultiply(p);
            to[x] =
                qPremultiply(qRgba(table[0][qRed(u)], table[1][qGreen(u)], table[2][qBlue(u)], table[3][qAlpha(u)]));
        }
    }
    return out;
}

} // namespace swf
