// Reading a frame's text back: the code tables of fonts in GBK and UTF-16, lines in reading
// order, and the text of a shared document page.
#include "swfbuilder.h"

#include "movie.h"
#include "pagetext.h"
#include "testpaths.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace swftest;

namespace {

// A DefineFont2 (font 1) of empty glyphs with the given codes, wide, and a DefineText
// (character 2) of the given lines, each a list of glyph indices 200 twips apart, lines
// 300 twips apart and given bottom line first, placed at depth 1.
QByteArray fontAndText(const std::vector<uint16_t> &codes, const std::vector<std::vector<int>> &linesBottomFirst)
{
    Bits font;
    font.u16(1).u8(0x04).u8(0).u8(1).u8('f').u16(int(codes.size()));
    for (size_t i = 0; i <= codes.size(); ++i)
        font.u16(int((codes.size() + 1) * 2 + i * 2));
    for (size_t i = 0; i < codes.size(); ++i)
        font.u8(0x10).u8(0);
    for (uint16_t code : codes)
        font.u16(code);
    Bits text;
    text.u16(2).rect(0, 4000, 0, 2000).translate(0, 0).u8(8).u8(16);
    int y = 300 * int(linesBottomFirst.size());
    for (const auto &line : linesBottomFirst) {
        text.u8(0x80 | 0x08 | 0x04 | 0x02 | 0x01).u16(1).u8(0).u8(0).u8(0).u16(100).u16(y).u16(240);
        text.u8(int(line.size()));
        for (int glyph : line)
            text.ubits(8, uint32_t(glyph)).sbits(16, 200);
        text.align();
        y -= 300;
    }
    text.u8(0);
    return tag(48, font.data()) + tag(11, text.data()) + placeObject2(1, 2) + showFrame();
}

QStringList linesOf(const swf::Movie &m)
{
    QStringList lines;
    for (const swf::TextLine &line : swf::frameText(m, 0)) {
        lines << line.text;
        EXPECT_EQ(line.boxes.size(), size_t(line.text.size()));
    }
    return lines;
}

TEST(SwfPageText, Utf16CodesFromVersion6)
{
    // 试卷 A: U+8BD5 U+5377 and a Latin letter.
    swf::Movie m = swf::Movie::parse(movie(fontAndText({0x8BD5, 0x5377, 'A'}, {{2}, {0, 1}})));
    EXPECT_EQ(linesOf(m), QStringList({QString::fromUtf8("试卷"), "A"}));
}

TEST(SwfPageText, GbkCodesBeforeVersion6)
{
    // 试卷 in GBK: CAD4 BEED.
    QByteArray file = movie(fontAndText({0xCAD4, 0xBEED, 'b'}, {{0, 2, 1}}));
    file[3] = 5;
    swf::Movie m = swf::Movie::parse(file);
    EXPECT_EQ(linesOf(m), QStringList({QString::fromUtf8("试b卷")}));
}

TEST(SwfPageText, SharedDocumentPageReadsAsItIsSeen)
{
    QFile file(testpaths::testDataDir() + "/swf/documents/tourismnz2008_1.swf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    swf::Movie m = swf::Movie::parse(file.readAll());
    const QStringList lines = linesOf(m);
    // The converter's font maps the small capitals of the cover to lower-case codes.
    EXPECT_TRUE(lines.contains(QString::fromUtf8("annual rePorT 2008–2009"))) << lines.join('|').toStdString();
    EXPECT_LT(lines.indexOf(QString::fromUtf8("imaGinaTion")), lines.indexOf(QString::fromUtf8("BrandinG")));
}

} // namespace
