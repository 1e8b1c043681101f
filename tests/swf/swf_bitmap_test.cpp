// Bitmap tags in all their forms, each drawn through a clipped bitmap fill and read back.
#include "swfbuilder.h"

#include "movie.h"
#include "render.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace swftest;

namespace {

constexpr int Side = 8; // bitmap pixels; drawn 5 times larger

QByteArray jpegOf(QColor color)
{
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// JPEG marker segments before the scan: quantisation and Huffman tables go to the tables
// block (as JPEGTables holds them), the rest stays with the image.
std::pair<QByteArray, QByteArray> splitTables(const QByteArray &jpeg)
{
    QByteArray tables("\xFF\xD8", 2), image("\xFF\xD8", 2);
    qsizetype i = 2;
    while (i + 4 <= jpeg.size() && uint8_t(jpeg[i + 1]) != 0xDA) {
        qsizetype length = (uint8_t(jpeg[i + 2]) << 8 | uint8_t(jpeg[i + 3])) + 2;
        uint8_t marker = uint8_t(jpeg[i + 1]);
        (marker == 0xDB || marker == 0xC4 ? tables : image).append(jpeg.mid(i, length));
        i += length;
    }
    tables.append("\xFF\xD9", 2);
    image.append(jpeg.mid(i));
    return {tables, image};
}

QByteArray lossless(int code, int format, const QByteArray &pixels, const QByteArray &table = {})
{
    Bits b;
    b.u16(1).u8(format).u16(Side).u16(Side);
    if (format == 3)
        b.u8(1 - 1);
    return tag(code, b.bytes(zlibCompress(table + pixels)).data());
}

QByteArray repeated(const QByteArray &pixel, int count)
{
    return pixel.repeated(count);
}

// Shape 2: a square of Side * 100 twips filled with bitmap 1, clipped, 100 twips per pixel.
QByteArray bitmapSquare()
{
    const int side = Side * 100;
    Bits b;
    b.u16(2).rect(0, side, 0, side);
    b.u8(1).u8(0x41).u16(1);
    b.ubits(1, 1).ubits(5, 25).sbits(25, 100 << 16).sbits(25, 100 << 16).ubits(1, 0).ubits(5, 0).align();
    b.u8(0).ubits(4, 1).ubits(4, 0);
    b.ubits(1, 0).ubits(5, 0x05).ubits(5, 16).sbits(16, 0).sbits(16, 0).ubits(1, 1);
    const int d[4][2] = {{side, 0}, {0, side}, {-side, 0}, {0, -side}};
    for (const auto &e : d)
        b.ubits(1, 1).ubits(1, 1).ubits(4, 14).ubits(1, 1).sbits(16, e[0]).sbits(16, e[1]);
    b.ubits(1, 0).ubits(5, 0);
    return tag(32, b.data());
}

struct BitmapCase {
    const char *name;
    QByteArray tags;
    QColor expectedOnWhite;
};

std::vector<BitmapCase> cases()
{
    const QColor green(0, 160, 0);
    auto [tables, image] = splitTables(jpegOf(green));
    QByteArray alpha = zlibCompress(QByteArray(Side * Side, char(128)));
    QByteArray jpeg = jpegOf(green);
    return {
        {"jpeg", tag(21, Bits().u16(1).bytes(jpeg).data()), green},
        {"jpeg after a stray end and start", tag(21, Bits().u16(1).bytes(QByteArray("\xFF\xD9\xFF\xD8", 4) + jpeg).data()), green},
        {"jpeg with shared tables", tag(8, tables) + tag(6, Bits().u16(1).bytes(image).data()), green},
        {"jpeg with alpha", tag(35, Bits().u16(1).u32(uint32_t(jpeg.size())).bytes(jpeg).bytes(alpha).data()), QColor(127, 207, 127)},
        {"lossless 24-bit", lossless(20, 5, repeated(QByteArray("\xFF\x00\xA0\x00", 4), Side * Side)), green},
        {"lossless 15-bit", lossless(20, 4, repeated(QByteArray("\x02\x80", 2), Side * Side)), QColor(0, 164, 0)},
        {"lossless colour-mapped", lossless(20, 3, QByteArray(Side * Side, '\0'), QByteArray("\x00\xA0\x00", 3)), green},
        {"lossless with alpha", lossless(36, 5, repeated(QByteArray("\x80\x00\x50\x00", 4), Side * Side)), QColor(127, 207, 127)},
    };
}

TEST(SwfBitmaps, EveryTagFormDrawsItsPixels)
{
    for (const BitmapCase &c : cases()) {
        SCOPED_TRACE(c.name);
        swf::Movie m = swf::Movie::parse(movie(c.tags + bitmapSquare() + placeObject2(1, 2) + showFrame()));
        EXPECT_TRUE(m.warnings().empty()) << m.warnings().front();
        QColor actual = swf::renderFrame(m, 0, QSize(100, 100), Qt::white).pixelColor(20, 20);
        EXPECT_NEAR(actual.red(), c.expectedOnWhite.red(), 6);
        EXPECT_NEAR(actual.green(), c.expectedOnWhite.green(), 6);
        EXPECT_NEAR(actual.blue(), c.expectedOnWhite.blue(), 6);
        EXPECT_EQ(swf::renderFrame(m, 0, QSize(100, 100), Qt::white).pixelColor(60, 60), QColor(Qt::white));
    }
}

} // namespace
