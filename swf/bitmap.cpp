#include "bitmap.h"

#include "container.h"

#include <QBuffer>
#include <QImageReader>

namespace swf {
namespace {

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
// image, or tables and image as two streams). Rebuilt as one stream: start marker, every
// marker segment, then the scans as they are.
QByteArray normalizedJpeg(const QByteArray &in)
{
    const auto *d = reinterpret_cast<const uint8_t *>(in.constData());
    const size_t n = size_t(in.size());
    QByteArray out("\xFF\xD8", 2);
    size_t i = 0;
    while (i + 1 < n) {
        if (d[i] != 0xFF)
            return in;
        uint8_t marker = d[i + 1];
        if (marker == 0xFF) {
            ++i;
        } else if (marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
        } else if (marker == 0xDA) {
            out.append(reinterpret_cast<const char *>(d + i), qsizetype(n - i));
            return out;
        } else {
            if (i + 3 >= n)
                return in;
            size_t length = size_t(d[i + 2]) << 8 | d[i + 3];
            if (i + 2 + length > n)
                return in;
            out.append(reinterpret_cast<const char *>(d + i), qsizetype(2 + length));
            i += 2 + length;
        }
    }
    return out;
}

bool isPngOrGif(const QByteArray &data)
{
    return data.startsWith("\x89PNG") || data.startsWith("GIF8");
}

QImage decodeImage(const QByteArray &data)
{
    QByteArray bytes = isPngOrGif(data) ? data : normalizedJpeg(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    checkSize(size.width(), size.height());
    QImage image = reader.read();
    if (image.isNull())
        throw ParseError("image data cannot be decoded: " + reader.errorString().toStdString());
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void applyAlpha(QImage &image, const QByteArray &alpha)
{
    QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    const int w = plain.width();
    for (int y = 0; y < plain.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(plain.scanLine(y));
        for (int x = 0; x < w; ++x) {
            qsizetype at = qsizetype(y) * w + x;
            int a = at < alpha.size() ? uint8_t(alpha[at]) : 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a);
        }
    }
    image = plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRgb premultiplied(int a, int r, int g, int b)
{
    return qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
}

} // namespace

Bitmap readDefineBits(Reader &r, const QByteArray &tables)
{
    QByteArray data = tables + bytesOf(r.cursor(), r.remaining());
    return {decodeImage(data)};
}

Bitmap readJpegBitmap(Reader &r, int jpegVersion)
{
    if (jpegVersion == 2)
        return {decodeImage(bytesOf(r.cursor(), r.remaining()))};
    uint32_t alphaOffset = r.u32();
    if (jpegVersion == 4)
        r.u16(); // deblocking strength
    if (alphaOffset > r.remaining())
        throw ParseError("alpha offset beyond the tag");
    QByteArray imageData = bytesOf(r.cursor(), alphaOffset);
    Bitmap bitmap{decodeImage(imageData)};
    r.skip(alphaOffset);
    if (!isPngOrGif(imageData) && r.remaining() > 0) {
        size_t pixels = size_t(bitmap.image.width()) * size_t(bitmap.image.height());
        applyAlpha(bitmap.image, inflateZlib(r.cursor(), r.remaining(), pixels));
    }
    return bitmap;
}

Bitmap readLosslessBitmap(Reader &r, int losslessVersion)
{
    int format = r.u8();
    int width = r.u16();
    int height = r.u16();
    checkSize(width, height);
    if (format != 3 && format != 4 && format != 5)
        throw ParseError("unknown lossless bitmap format " + std::to_string(format));
    const bool alpha = losslessVersion == 2;
    int tableSize = format == 3 ? r.u8() + 1 : 0;
    size_t entryBytes = alpha ? 4 : 3;
    size_t tableBytes = size_t(tableSize) * entryBytes;
    size_t rowBytes = format == 3 ? (size_t(width) + 3) & ~size_t(3)
                    : format == 4 ? (size_t(width) * 2 + 3) & ~size_t(3)
                                  : size_t(width) * 4;
    size_t total = tableBytes + rowBytes * size_t(height);
    QByteArray data = inflateZlib(r.cursor(), r.remaining(), total);
    data.resize(qsizetype(total), '\0'); // a short stream leaves the rest transparent black
    const auto *d = reinterpret_cast<const uint8_t *>(data.constData());

    std::vector<QRgb> table(static_cast<size_t>(tableSize));
    for (int i = 0; i < tableSize; ++i) {
        const uint8_t *e = d + size_t(i) * entryBytes;
        table[size_t(i)] = alpha ? premultiplied(e[3], e[0], e[1], e[2]) : qRgb(e[0], e[1], e[2]);
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw ParseError("out of memory for a bitmap");
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = d + tableBytes + size_t(y) * rowBytes;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (format == 3) {
                uint8_t index = row[x];
                line[x] = index < tableSize ? table[index] : 0;
            } else if (format == 4) {
                int v = row[2 * x] << 8 | row[2 * x + 1];
                line[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
            } else {
                const uint8_t *p = row + 4 * x;
                line[x] = alpha ? premultiplied(p[0], p[1], p[2], p[3]) : qRgb(p[1], p[2], p[3]);
            }
        }
    }
    return {image};
}

} // namespace swf
