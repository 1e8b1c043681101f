// Reading a frame's text back: the code tables of fonts in GBK and UTF-16, lines in reading
// order, and the text of a shared document page.
#include "tests/swf/swfbuilder.h"

#include "swf/movie.h"
#include "swf/pagetext.h"
#include "swf/render.h"
#include "tests/support/testpaths.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace swftest;

namespace {

QByteArray fontAndText(const std::vector<uint16_t> &codes, const std::vector<std::vector<int>> &linesBottomFirst)
{
    return wideFont(1, codes) + staticText(2, 1, linesBottomFirst) + placeObject2(1, 2) + showFrame();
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

TEST(SwfPageText, TextIsLaidOutWhenFirstDrawn)
{
    // A second text whose records end after its bounds: reading the movie does not look at
    // them; drawing the frame refuses that text once, and the other text still reads.
    const QByteArray cut = tag(33, Bits().u16(3).rect(0, 100, 0, 100).data());
    swf::Movie m = swf::Movie::parse(movie(
        wideFont(1, {'A'}) + staticText(2, 1, {{0}}) + cut + placeObject2(1, 2) + placeObject2(2, 3) + showFrame()));
    EXPECT_TRUE(m.warnings().empty());
    EXPECT_TRUE(m.drawErrors().empty());
    swf::renderFrame(m, 0, QSize(100, 100), Qt::white);
    EXPECT_EQ(linesOf(m), QStringList({"A"}));
    ASSERT_EQ(m.drawErrors().size(), 1u);
    EXPECT_EQ(m.drawErrors().front().rfind("text: ", 0), 0u) << m.drawErrors().front();
}

// A page keeps at most swf::MaxPageChars characters however many a movie places, and says when
// it left some out: a movie of 2.6 KB once placed two million and took a gigabyte to read.
TEST(SwfPageText, EditTextIsKeptUpToThePageBound)
{
    const struct {
        int length;
        size_t kept;
        bool cut;
    } cases[] = {
        {1000, 1000, false},
        {int(swf::MaxPageChars), swf::MaxPageChars, false},
        {2'000'000, swf::MaxPageChars, true},
    };
    for (const auto &[length, kept, cut] : cases) {
        const swf::Movie m =
            swf::Movie::parse(movie(fontAndLongText(1, 2, 'a', length) + placeObject2(1, 2) + showFrame(), Form::Zlib));
        swf::FrameLayout layout = swf::frameLayout(m, 0);
        EXPECT_EQ(layout.chars.size(), kept) << length;
        EXPECT_EQ(layout.cut, cut) << length;
        size_t units = 0;
        for (const swf::TextLine &line : swf::intoLines(std::move(layout.chars)))
            units += size_t(line.text.size());
        EXPECT_EQ(units, kept) << length;
    }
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
