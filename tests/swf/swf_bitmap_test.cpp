// Bitmap tags in all their forms, each drawn through a clipped bitmap fill and read back, and
// the four bitmap fill forms: clipped or repeating, smoothed or not.
#include "tests/swf/swfbuilder.h"

#include "swf/movie.h"
#include "swf/render.h"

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

QByteArray lossless(int code, int format, const QByteArray &pixels, const QByteArray &table = {}, int id = 1)
{
    Bits b;
    b.u16(id).u8(format).u16(Side).u16(Side);
    if (format == 3)
        b.u8(1 - 1);
    return tag(code, b.bytes(zlibCompress(table + pixels)).data());
}

QByteArray repeated(const QByteArray &pixel, int count)
{
    return pixel.repeated(count);
}

// A square of Side * 100 twips filled with the bitmap, clipped, 100 twips per pixel.
QByteArray bitmapSquare(int shapeId = 2, int bitmapId = 1)
{
    const int side = Side * 100;
    Bits b;
    b.u16(shapeId).rect(0, side, 0, side);
    b.u8(1).u8(0x41).u16(bitmapId);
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
        {"jpeg after a stray end and start",
            tag(21, Bits().u16(1).bytes(QByteArray("\xFF\xD9\xFF\xD8", 4) + jpeg).data()), green},
        {"jpeg with shared tables", tag(8, tables) + tag(6, Bits().u16(1).bytes(image).data()), green},
        // Flash takes a JPEG's colour under an alpha channel as premultiplied and clamps it to
        // the alpha: green 160 at half alpha shows as 128 over half of the white.
        {"jpeg with alpha", tag(35, Bits().u16(1).u32(uint32_t(jpeg.size())).bytes(jpeg).bytes(alpha).data()),
            QColor(127, 255, 127)},
        {"lossless 24-bit", lossless(20, 5, repeated(QByteArray("\xFF\x00\xA0\x00", 4), Side * Side)), green},
        {"lossless 15-bit", lossless(20, 4, repeated(QByteArray("\x02\x80", 2), Side * Side)), QColor(0, 164, 0)},
        {"lossless colour-mapped", lossless(20, 3, QByteArray(Side * Side, '\0'), QByteArray("\x00\xA0\x00", 3)),
            green},
        {"lossless with alpha", lossless(36, 5, repeated(QByteArray("\x80\x00\x50\x00", 4), Side * Side)),
            QColor(127, 207, 127)},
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

        // Drawn at a tenth of that size, half a device pixel to a bitmap pixel, the picture is
        // kept halved and still covers the whole square.
        swf::Movie small = swf::Movie::parse(movie(c.tags + bitmapSquare() + placeObject2(1, 2) + showFrame()));
        const QImage image = swf::renderFrame(small, 0, QSize(10, 10), Qt::white);
        EXPECT_EQ(small.pictureBytes(), size_t(Side / 2 * Side / 2 * 4));
        EXPECT_NEAR(image.pixelColor(3, 3).green(), c.expectedOnWhite.green(), 12);
        EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    }
}

// A 2x2 bitmap, red green over blue yellow, 100 twips a pixel with its corner at (300, 300) in
// a square of 1000 twips filled in the given form (0x40 to 0x43).
QByteArray fourColourFill(int fillType)
{
    const QByteArray pixels("\xFF\xFF\x00\x00"
                            "\xFF\x00\xFF\x00"
                            "\xFF\x00\x00\xFF"
                            "\xFF\xFF\xFF\x00",
        16);
    QByteArray bitmap = tag(20, Bits().u16(1).u8(5).u16(2).u16(2).bytes(zlibCompress(pixels)).data());
    Bits b;
    b.u16(2).rect(0, 1000, 0, 1000);
    b.u8(1).u8(fillType).u16(1);
    b.ubits(1, 1).ubits(5, 25).sbits(25, 100 << 16).sbits(25, 100 << 16).ubits(1, 0);
    b.ubits(5, 11).sbits(11, 300).sbits(11, 300).align();
    b.u8(0).ubits(4, 1).ubits(4, 0);
    b.ubits(1, 0).ubits(5, 0x05).ubits(5, 16).sbits(16, 0).sbits(16, 0).ubits(1, 1);
    const int d[4][2] = {{1000, 0}, {0, 1000}, {-1000, 0}, {0, -1000}};
    for (const auto &e : d)
        b.ubits(1, 1).ubits(1, 1).ubits(4, 14).ubits(1, 1).sbits(16, e[0]).sbits(16, e[1]);
    b.ubits(1, 0).ubits(5, 0);
    return bitmap + tag(32, b.data());
}

bool near(QColor a, QColor b)
{
    constexpr int Tolerance = 64; // smoothing mixes a little of the neighbouring pixels in
    return std::abs(a.red() - b.red()) < Tolerance && std::abs(a.green() - b.green()) < Tolerance
        && std::abs(a.blue() - b.blue()) < Tolerance;
}

TEST(SwfBitmaps, ClippedFillsSpreadTheirEdgesAndRepeatingFillsTile)
{
    const QColor red(255, 0, 0), green(0, 255, 0);
    struct Case {
        int type;
        QColor leftOfTheBitmap; // (3, 17): two and a bit bitmap pixels left of its red corner
        bool smooth;
    };
    for (const Case &c :
        {Case {0x40, green, true}, Case {0x41, red, true}, Case {0x42, green, false}, Case {0x43, red, false}}) {
        SCOPED_TRACE(c.type);
        swf::Movie m =
            swf::Movie::parse(movie(fourColourFill(c.type) + placeObject2(1, 2) + showFrame(), Form::Plain, 50, 50));
        const QImage image = swf::renderFrame(m, 0, QSize(50, 50), Qt::white);
        EXPECT_TRUE(near(image.pixelColor(17, 17), red));
        EXPECT_TRUE(near(image.pixelColor(3, 17), c.leftOfTheBitmap)) << image.pixelColor(3, 17).name().toStdString();
        // Just left of the red and green boundary: smoothing mixes in much green, no smoothing none.
        EXPECT_EQ(near(image.pixelColor(19, 17), red), !c.smooth) << image.pixelColor(19, 17).name().toStdString();
        if (!c.smooth) {
            EXPECT_EQ(image.pixelColor(19, 17), red);
        }
    }
}

// Three frames, each showing its own bitmap of one colour: ids 1 to 3, shapes 11 to 13.
QByteArray threePictureFrames()
{
    const char *pixels[] = {"\xFF\xC0\x20\x20", "\xFF\x20\xC0\x20", "\xFF\x20\x20\xC0"};
    QByteArray tags;
    for (int i = 0; i < 3; ++i) {
        tags +=
            lossless(20, 5, repeated(QByteArray(pixels[i], 4), Side * Side), {}, i + 1) + bitmapSquare(11 + i, i + 1);
        tags += (i ? tag(28, Bits().u16(1).data()) : QByteArray()) + placeObject2(1, 11 + i) + showFrame();
    }
    return movie(tags, Form::Plain, 100, 100, 3);
}

TEST(SwfPictures, DecodedWhenDrawnAndKeptWithinTheBudget)
{
    swf::Movie m = swf::Movie::parse(threePictureFrames());
    EXPECT_EQ(m.pictureBytes(), 0u);
    const size_t onePicture = Side * Side * 4;
    m.setPictureBudget(onePicture + onePicture / 2);
    std::vector<QImage> first;
    for (int frame : {0, 1, 2})
        first.push_back(swf::renderFrame(m, frame, QSize(100, 100), Qt::white));
    EXPECT_EQ(m.pictureBytes(), onePicture);
    // Revisited after being dropped, each page draws the same pixels.
    for (int frame : {0, 1, 2, 0})
        EXPECT_EQ(swf::renderFrame(m, frame, QSize(100, 100), Qt::white), first[size_t(frame)]) << frame;
    EXPECT_NE(first[0].pixel(20, 20), first[1].pixel(20, 20));
    EXPECT_TRUE(m.drawErrors().empty());
}

TEST(SwfPictures, AColourTransformIsAppliedOncePerBitmap)
{
    // One 64 x 64 bitmap placed 100 times with the same fading: the plain and the faded
    // pixels are kept, nothing more.
    swf::Movie m = swf::Movie::parse(movie(bitmapPlacedFaded(64, 100) + showFrame()));
    const QImage image = swf::renderFrame(m, 0, QSize(100, 100), Qt::white);
    EXPECT_EQ(m.pictureBytes(), 2u * 64 * 64 * 4);
    EXPECT_NE(image.pixel(10, 10), qRgb(255, 255, 255));
}

} // namespace
