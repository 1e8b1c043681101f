// Parsing small movies built here: header forms, tag skipping, display lists, stops,
// edge order and fill rules, and hostile sizes and counts.
#include "tests/swf/swfbuilder.h"

#include "swf/container.h"
#include "swf/movie.h"
#include "swf/playback.h"
#include "swf/render.h"
#include "swf/shape.h"

#include <gtest/gtest.h>

using namespace swftest;

namespace {

QByteArray redSquareMovie(Form form)
{
    return movie(tag(9, Bits().u8(1).u8(2).u8(3).data()) + squareShape(1, 400, {0, 1, 2, 3}) + placeObject2(1, 1)
            + showFrame() + showFrame(),
        form, 80, 60, 2);
}

QRgb pixelAt(const swf::Movie &m, int frame, int x, int y)
{
    QSize stage(m.header().stage.width() / 20, m.header().stage.height() / 20);
    return swf::renderFrame(m, frame, stage, Qt::white).pixel(x, y);
}

TEST(SwfHeader, AllThreeBodyFormsGiveTheSameMovie)
{
    for (Form form : {Form::Plain, Form::Zlib, Form::Lzma}) {
        SCOPED_TRACE(int(form));
        swf::Movie m = swf::Movie::parse(redSquareMovie(form));
        EXPECT_EQ(m.header().compression, form == Form::Plain ? 'F' : form == Form::Zlib ? 'C' : 'Z');
        EXPECT_EQ(m.header().stage.width(), 80 * 20);
        EXPECT_EQ(m.header().stage.height(), 60 * 20);
        EXPECT_DOUBLE_EQ(m.header().frameRate, 12.0);
        EXPECT_EQ(m.frameCount(), 2);
        EXPECT_EQ(m.background(), (swf::Rgba {1, 2, 3, 255}));
        EXPECT_EQ(pixelAt(m, 0, 10, 10), qRgb(255, 0, 0));
        EXPECT_TRUE(m.warnings().empty());
    }
}

TEST(SwfHeader, BadSignaturesAndBodiesAreErrors)
{
    EXPECT_THROW(swf::Movie::parse("GWS\x0a\x10\0\0\0"), swf::ParseError);
    EXPECT_THROW(swf::Movie::parse("FWS"), swf::ParseError);
    QByteArray broken = redSquareMovie(Form::Zlib);
    broken.replace(8, 4, "XXXX");
    EXPECT_THROW(swf::Movie::parse(broken), swf::ParseError);
}

TEST(SwfTags, UnknownAndBrokenTagsAreSkipped)
{
    QByteArray tags = tag(250, QByteArray(100, 'x'), true) // unknown, long form
        + tag(2, Bits().u16(7).data()) // shape cut short: skipped with a warning
        + squareShape(1, 400, {0, 1, 2, 3}) + tag(251, "abc") + placeObject2(1, 1) + showFrame();
    swf::Movie m = swf::Movie::parse(movie(tags));
    EXPECT_EQ(m.frameCount(), 1);
    EXPECT_NE(m.character(1), nullptr);
    EXPECT_EQ(m.character(7), nullptr);
    ASSERT_EQ(m.warnings().size(), 1u);
    EXPECT_EQ(pixelAt(m, 0, 10, 10), qRgb(255, 0, 0));
}

TEST(SwfTags, TagsCutShortByTheEndOfTheFileKeepWhatCameBefore)
{
    QByteArray complete = movie(squareShape(1, 400, {0, 1, 2, 3}) + placeObject2(1, 1) + showFrame());
    complete.chop(2 + 2); // the End tag and the ShowFrame
    const QByteArray tails[] = {
        Bits().u16(2 << 6 | 0x3F).u32(0x7FFFFFFF).u8(1).data(), // length far beyond the file
        Bits().u16(2 << 6 | 0x3F).u8(1).data(), // long length field cut
        Bits().u8(1).data(), // tag header cut
    };
    for (const QByteArray &tail : tails) {
        QByteArray file = complete + tail;
        file.replace(4, 4, Bits().u32(uint32_t(file.size())).data());
        swf::Movie m = swf::Movie::parse(file);
        EXPECT_FALSE(m.warnings().empty());
        EXPECT_EQ(m.frameCount(), 1); // the trailing placement still forms a frame
        EXPECT_EQ(pixelAt(m, 0, 10, 10), qRgb(255, 0, 0));
    }
}

TEST(SwfDisplayList, PlaceMoveReplaceAndRemoveByDepth)
{
    QByteArray moveOnly = tag(26, Bits().u8(0x05).u16(3).translate(400, 0).data()); // matrix, no character
    QByteArray tags = squareShape(1, 200, {0, 1, 2, 3}) + squareShape(2, 100, {0, 1, 2, 3}) + placeObject2(3, 1)
        + showFrame() + moveOnly + showFrame() + placeObject2(3, 2, 400, 0, true) + showFrame()
        + tag(28, Bits().u16(3).data()) + showFrame();
    swf::Movie m = swf::Movie::parse(movie(tags, Form::Plain, 100, 100, 4));
    ASSERT_EQ(m.frameCount(), 4);
    auto at = [&](int frame) { return swf::displayListAt(m.timeline(), frame); };
    ASSERT_EQ(at(0).count(3), 1u);
    EXPECT_EQ(at(0).at(3).characterId, 1);
    EXPECT_EQ(at(1).at(3).characterId, 1);
    EXPECT_EQ(at(1).at(3).matrix.dx(), 400);
    EXPECT_EQ(at(2).at(3).characterId, 2);
    EXPECT_EQ(at(2).at(3).matrix.dx(), 400);
    EXPECT_TRUE(at(3).empty());
    EXPECT_EQ(pixelAt(m, 0, 5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(pixelAt(m, 1, 5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(pixelAt(m, 1, 25, 5), qRgb(255, 0, 0));
    EXPECT_EQ(pixelAt(m, 2, 27, 5), qRgb(255, 255, 255)); // the smaller square ends at 25
}

TEST(SwfPlayback, StopActionsHaltThePlayheadAndPageTurnsHoldIt)
{
    QByteArray stop = tag(12, Bits().u8(0x07).u8(0).data());
    QByteArray otherScript = tag(12, Bits().u8(0x96).u16(2).u8(0).u8(0).u8(0x17).u8(0).data()); // push, pop
    swf::Movie m = swf::Movie::parse(
        movie(showFrame() + otherScript + showFrame() + stop + showFrame() + showFrame(), Form::Plain, 10, 10, 4));
    ASSERT_EQ(m.frameCount(), 4);
    swf::Playback playback = swf::Playback::of(m);
    playback.play();
    EXPECT_TRUE(playback.playing());
    for (int i = 0; i < 5; ++i)
        playback.tick();
    EXPECT_EQ(playback.frame(), 2);
    EXPECT_FALSE(playback.playing());

    swf::Playback pages(4);
    pages.play();
    pages.tick();
    pages.next();
    EXPECT_EQ(pages.frame(), 2);
    EXPECT_FALSE(pages.playing());
    pages.tick();
    EXPECT_EQ(pages.frame(), 2);
    pages.goTo(99);
    EXPECT_EQ(pages.frame(), 3);
    pages.previous();
    EXPECT_EQ(pages.frame(), 2);
}

TEST(SwfShapes, EdgesInAnyOrderAndOnEitherSideCloseTheFill)
{
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}};
    for (const auto &order : orders) {
        for (bool left : {false, true}) {
            SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2] << order[3] << " left " << left);
            swf::Movie m = swf::Movie::parse(
                movie(squareShape(1, 1000, order, left) + placeObject2(1, 1, 200, 200) + showFrame()));
            EXPECT_EQ(pixelAt(m, 0, 35, 35), qRgb(255, 0, 0));
            EXPECT_EQ(pixelAt(m, 0, 5, 5), qRgb(255, 255, 255));
            EXPECT_EQ(pixelAt(m, 0, 65, 65), qRgb(255, 255, 255));
        }
    }
}

// A square of side 1000 as a converter wrote it: the top edge split at its middle into two
// edges leaving that point, the fill on the left of every edge although the right half of
// the top and the right side run the other way round.
QByteArray squareWithFillSidesMixed()
{
    Bits b;
    b.u16(1).rect(0, 1000, 0, 1000);
    b.u8(1).u8(0x00).u8(255).u8(0).u8(0).u8(0);
    b.ubits(4, 1).ubits(4, 0);
    auto moveTo = [&b](int x, int y) {
        b.ubits(1, 0).ubits(5, 0x03).ubits(5, 16).sbits(16, x).sbits(16, y).ubits(1, 1);
    };
    auto lineBy = [&b](int dx, int dy) {
        b.ubits(1, 1).ubits(1, 1).ubits(4, 14).ubits(1, 1).sbits(16, dx).sbits(16, dy);
    };
    moveTo(500, 0);
    lineBy(-500, 0);
    moveTo(500, 0);
    lineBy(500, 0);
    lineBy(0, 1000);
    moveTo(0, 0);
    lineBy(0, 1000);
    lineBy(1000, 0);
    b.ubits(1, 0).ubits(5, 0);
    return tag(2, b.data());
}

TEST(SwfShapes, EdgesWithTheFillOnTheWrongSideStillCloseTheFill)
{
    swf::Movie m = swf::Movie::parse(movie(squareWithFillSidesMixed() + placeObject2(1, 1, 200, 200) + showFrame()));
    for (auto [x, y] : {std::pair {30, 15}, {15, 30}, {55, 55}, {58, 12}, {12, 58}})
        EXPECT_EQ(pixelAt(m, 0, x, y), qRgb(255, 0, 0)) << x << "," << y;
    EXPECT_EQ(pixelAt(m, 0, 65, 30), qRgb(255, 255, 255));
    const auto *definition = std::get_if<swf::ShapeDefinition>(m.character(1));
    ASSERT_TRUE(definition);
    auto shape = m.shape(*definition);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->stats.openContours, 0u);
}

// Two overlapping squares drawn in one direction, as one fill: the overlap is a hole under
// the even-odd rule and filled under the non-zero rule that DefineShape4 can ask for.
QByteArray overlappingSquares(bool winding)
{
    Bits b;
    b.u16(1).rect(0, 1500, 0, 1500).rect(0, 1500, 0, 1500).u8(winding ? 0x04 : 0x00);
    b.u8(1).u8(0x00).u8(0).u8(0).u8(255).u8(255).u8(0); // one blue fill (RGBA)
    b.ubits(4, 1).ubits(4, 0);
    for (int origin : {0, 500}) {
        b.ubits(1, 0).ubits(5, 0x05).ubits(5, 16).sbits(16, origin).sbits(16, origin).ubits(1, 1);
        const int d[4][2] = {{1000, 0}, {0, 1000}, {-1000, 0}, {0, -1000}};
        for (const auto &e : d)
            b.ubits(1, 1).ubits(1, 1).ubits(4, 14).ubits(1, 1).sbits(16, e[0]).sbits(16, e[1]);
    }
    b.ubits(1, 0).ubits(5, 0);
    return tag(83, b.data());
}

TEST(SwfShapes, EvenOddUnlessTheShapeAsksForNonZero)
{
    for (bool winding : {false, true}) {
        swf::Movie m = swf::Movie::parse(movie(overlappingSquares(winding) + placeObject2(1, 1) + showFrame()));
        EXPECT_EQ(pixelAt(m, 0, 10, 10), qRgb(0, 0, 255));
        EXPECT_EQ(pixelAt(m, 0, 37, 37), winding ? qRgb(0, 0, 255) : qRgb(255, 255, 255)) << winding;
        EXPECT_EQ(pixelAt(m, 0, 70, 70), qRgb(0, 0, 255));
    }
}

TEST(SwfHostile, CountsAndSizesBeyondTheDataAreRefused)
{
    // A font claiming 65535 glyphs in a few bytes, a bitmap of 65535 x 65535 pixels,
    // a text with 255 glyphs of a missing font: refused or harmless, never allocated.
    QByteArray font = tag(48, Bits().u16(5).u8(0x08).u8(0).u8(0).u16(65535).u32(4).data());
    QByteArray bitmap =
        tag(20, Bits().u16(6).u8(5).u16(65535).u16(65535).bytes("x\x9c\x03\x00\x00\x00\x00\x01").data());
    QByteArray lossless = tag(36, Bits().u16(8).u8(3).u16(4).u16(4).u8(255).data()); // palette, no pixels
    swf::Movie m = swf::Movie::parse(movie(font + bitmap + lossless + showFrame()));
    EXPECT_EQ(m.font(5), nullptr);
    EXPECT_EQ(m.pictures().count(6), 0u);
    const QImage shortStream = m.picture(8); // a short pixel stream leaves transparent pixels
    ASSERT_FALSE(shortStream.isNull());
    EXPECT_EQ(shortStream.pixel(0, 0), 0u);
    EXPECT_GE(m.warnings().size(), 2u);
}

bool warnedOf(const swf::Movie &m, const std::string &what)
{
    return std::any_of(m.warnings().begin(), m.warnings().end(),
        [&](const std::string &w) { return w.find(what) != std::string::npos; });
}

TEST(SwfHostile, ShapeAndMorphEdgesAreCountedWhileReading)
{
    const int over = int(swf::MaxShapeEdges) + 1;
    swf::Movie m = swf::Movie::parse(movie(
        staircaseShape(1, over) + staircaseMorph(2, over) + staircaseShape(3, int(swf::MaxShapeEdges)) + showFrame(),
        Form::Zlib));
    // The shape is refused when first drawn, the morph when the movie is read.
    EXPECT_EQ(m.character(2), nullptr);
    EXPECT_TRUE(warnedOf(m, "shape has more than 262144 edges"));
    for (uint16_t id : {1, 3}) {
        const auto *definition = std::get_if<swf::ShapeDefinition>(m.character(id));
        ASSERT_TRUE(definition);
        EXPECT_EQ(m.shape(*definition) != nullptr, id == 3);
    }
    ASSERT_EQ(m.drawErrors().size(), 1u);
    EXPECT_EQ(m.drawErrors().front(), "shape: shape has more than 262144 edges");
}

TEST(SwfHostile, FillingStopsAtTheWorkLimitOfAFrame)
{
    // 20,000 edges, each across the whole stage: one fill is beyond the limit.
    constexpr int Edges = 20000, Height = 20 * 750;
    swf::Movie m = swf::Movie::parse(
        movie(zigzagShape(1, Edges, Height) + placeObject2(1, 1) + showFrame(), Form::Zlib, Edges / 20, Height / 20));
    int skipped = 0;
    swf::renderFrame(m, 0, QSize(Edges / 20, Height / 20), Qt::white, &skipped);
    EXPECT_EQ(skipped, 1);
    // A small zigzag is filled.
    swf::Movie small = swf::Movie::parse(movie(zigzagShape(1, 200, 2000) + placeObject2(1, 1) + showFrame()));
    QImage image = swf::renderFrame(small, 0, QSize(100, 100), Qt::white, &skipped);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(image.pixel(1, 50) != qRgb(255, 255, 255), true);
}

TEST(SwfHostile, ImagesAreCappedKeepingTheirAspect)
{
    for (QSize asked : {QSize(30000, 30000), QSize(100000, 1000), QSize(20000, 1000)}) {
        QSize size = swf::cappedImageSize(asked);
        EXPECT_LE(size.width(), swf::MaxImageSide);
        EXPECT_LE(size.height(), swf::MaxImageSide);
        EXPECT_LE(int64_t(size.width()) * size.height(), swf::MaxImagePixels);
        EXPECT_NEAR(double(size.width()) / size.height(), double(asked.width()) / asked.height(),
            double(asked.width()) / asked.height() * 0.01 + 0.1);
    }
    EXPECT_EQ(swf::cappedImageSize(QSize(800, 600)), QSize(800, 600));
}

TEST(SwfText, EmbeddedTextFindsGlyphsAmongManyCodes)
{
    swf::Movie m = swf::Movie::parse(movie(fontAndLongText(1, 2, 65535, 3) + showFrame()));
    const swf::Font *font = m.font(1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyphOfCode.at(65535), 65534u);
    EXPECT_EQ(font->glyphOfCode.at(1), 0u);
}

TEST(SwfHeader, ABodyCutShortKeepsWhatItHoldsAndABrokenOneIsRefused)
{
    // A partly downloaded movie: the start of its zlib stream gives the start of its body.
    QByteArray body(100000, '\0');
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char((i * 7919 + (i >> 5) * 104729) & 0xFF);
    const QByteArray header = Bits().bytes("CWS").u8(10).u32(uint32_t(body.size() + 8)).data();
    const QByteArray packed = zlibCompress(body);
    const QByteArray cut = swf::openContainer(header + packed.left(packed.size() / 2)).body;
    EXPECT_GT(cut.size(), 0);
    EXPECT_LT(cut.size(), body.size());
    EXPECT_EQ(cut, body.left(cut.size()));

    try {
        swf::openContainer(header + QByteArray(64, char(0xFF)));
        ADD_FAILURE() << "a broken stream was accepted";
    } catch (const swf::ParseError &e) {
        EXPECT_STREQ(e.what(), "zlib data is corrupt");
    }
}

TEST(SwfHostile, BodyIsNeverInflatedBeyondTheCap)
{
    // 200 MB of zeros compress to about 200 KB; the header claims 4 GB.
    QByteArray packed = zlibCompress(QByteArray(200 << 20, '\0'));
    QByteArray file = Bits().bytes("CWS").u8(10).u32(0xFFFFFFFF).bytes(packed).data();
    swf::Container c = swf::openContainer(file);
    EXPECT_EQ(size_t(c.body.size()), size_t(swf::MaxBodySize));
}

TEST(SwfHostile, SpritesPlacingThemselvesStopAtTheNestingLimit)
{
    // Sprite 1 places itself twice: without a limit, drawing would never end.
    QByteArray inner =
        Bits().u16(1).u16(1).data() + placeObject2(1, 1, 20, 0) + placeObject2(2, 1, 0, 20) + showFrame() + tag(0, {});
    swf::Movie m = swf::Movie::parse(movie(tag(39, inner) + placeObject2(1, 1) + showFrame()));
    ASSERT_NE(m.character(1), nullptr);
    QImage image = swf::renderFrame(m, 0, QSize(100, 100), Qt::white);
    EXPECT_FALSE(image.isNull());
}

} // namespace

namespace {

// DefineFont2 with one glyph: a square of 512 EM units standing on the baseline, code 'A',
// advance 600, ascent 800.
QByteArray squareGlyphFont(int id)
{
    Bits glyph;
    glyph.ubits(4, 1).ubits(4, 0);
    glyph.ubits(1, 0).ubits(5, 0x05).ubits(5, 12).sbits(12, 0).sbits(12, -512).ubits(1, 1);
    const int d[4][2] = {{512, 0}, {0, 512}, {-512, 0}, {0, -512}};
    for (const auto &e : d)
        glyph.ubits(1, 1).ubits(1, 1).ubits(4, 10).ubits(1, 1).sbits(12, e[0]).sbits(12, e[1]);
    glyph.ubits(1, 0).ubits(5, 0);
    QByteArray shape = glyph.data();
    Bits b;
    b.u16(id).u8(0x80).u8(0).u8(1).u8('F').u16(1);
    b.u16(4).u16(4 + int(shape.size())); // glyph offset, code table offset: from the offset table
    b.bytes(shape).u8('A');
    b.u16(800).u16(200).u16(0).u16(600).rect(0, 512, -512, 0).u16(0);
    return tag(48, b.data());
}

} // namespace

TEST(SwfText, StaticTextPlacesGlyphsByHeightAndAdvance)
{
    // Height 400 twips: the glyph is 200 twips (10 px) wide; the second stands 600 twips on.
    Bits text;
    text.u16(2).rect(0, 2000, 0, 2000).translate(0, 0).u8(1).u8(11);
    text.u8(0x8F).u16(1).u8(0).u8(0).u8(200).u16(200).u16(1000).u16(400).u8(2);
    text.ubits(1, 0).sbits(11, 600).ubits(1, 0).sbits(11, 600).align().u8(0);
    swf::Movie m =
        swf::Movie::parse(movie(squareGlyphFont(1) + tag(11, text.data()) + placeObject2(1, 2) + showFrame()));
    ASSERT_TRUE(m.warnings().empty()) << m.warnings().front();
    ASSERT_NE(m.font(1), nullptr);
    EXPECT_EQ(m.font(1)->codes, std::vector<uint16_t> {'A'});
    EXPECT_EQ(pixelAt(m, 0, 15, 45), qRgb(0, 0, 200));
    EXPECT_EQ(pixelAt(m, 0, 30, 45), qRgb(255, 255, 255));
    EXPECT_EQ(pixelAt(m, 0, 45, 45), qRgb(0, 0, 200));
    EXPECT_EQ(pixelAt(m, 0, 45, 35), qRgb(255, 255, 255));
}

TEST(SwfText, EditTextWithAnEmbeddedFontDrawsItsGlyphs)
{
    // Flags: has text, has colour, has font; use outlines. Text "A" in green.
    Bits edit;
    edit.u16(2).rect(0, 2000, 0, 1000).u8(0x80 | 0x04 | 0x01).u8(0x01).u16(1).u16(400);
    edit.u8(0).u8(160).u8(0).u8(255).bytes(QByteArray("v\0A\0", 4));
    swf::Movie m =
        swf::Movie::parse(movie(squareGlyphFont(1) + tag(37, edit.data()) + placeObject2(1, 2) + showFrame()));
    ASSERT_TRUE(m.warnings().empty()) << m.warnings().front();
    // Gutter 40 twips, baseline at 40 + 800 * 400 / 1024 = 352 twips: the glyph spans
    // x 40..240 and y 152..352 twips, about 2..12 and 7.6..17.6 px.
    EXPECT_EQ(pixelAt(m, 0, 7, 13), qRgb(0, 160, 0));
    EXPECT_EQ(pixelAt(m, 0, 7, 25), qRgb(255, 255, 255));
}

namespace {

// A 400-twip square at x from its edges, its fill set on the first style-change record.
QByteArray squareEdges(int x, bool withFill)
{
    Bits b;
    b.ubits(4, withFill ? 1 : 0).ubits(4, 0);
    b.ubits(1, 0).ubits(5, withFill ? 0x05 : 0x01).ubits(5, 16).sbits(16, x).sbits(16, 0);
    if (withFill)
        b.ubits(1, 1);
    const int d[4][2] = {{400, 0}, {0, 400}, {-400, 0}, {0, -400}};
    for (const auto &e : d)
        b.ubits(1, 1).ubits(1, 1).ubits(4, 14).ubits(1, 1).sbits(16, e[0]).sbits(16, e[1]);
    b.ubits(1, 0).ubits(5, 0);
    return b.data();
}

} // namespace

TEST(SwfMorph, RatioPlacesShapeAndColourBetweenTheirStartAndEnd)
{
    // Start: red square at x 0; end: blue square at x 1000 twips.
    QByteArray styles = Bits().u8(1).u8(0x00).u8(255).u8(0).u8(0).u8(255).u8(0).u8(0).u8(255).u8(255).u8(0).data();
    QByteArray start = squareEdges(0, true);
    QByteArray body = Bits().u16(1).rect(0, 400, 0, 400).rect(1000, 1400, 0, 400).data();
    body += Bits().u32(uint32_t(styles.size() + start.size())).data() + styles + start + squareEdges(1000, false);
    for (int ratio : {0, 32768, 65535}) {
        QByteArray place = tag(26, Bits().u8(0x16).u16(1).u16(1).translate(0, 0).u16(ratio).data());
        swf::Movie m = swf::Movie::parse(movie(tag(46, body) + place + showFrame()));
        ASSERT_TRUE(m.warnings().empty()) << m.warnings().front();
        int left = ratio == 0 ? 0 : ratio == 65535 ? 50 : 25; // pixels
        QColor inside = QColor::fromRgb(pixelAt(m, 0, left + 10, 10));
        EXPECT_NEAR(inside.red(), 255 - ratio * 255 / 65535, 2) << ratio;
        EXPECT_NEAR(inside.blue(), ratio * 255 / 65535, 2) << ratio;
        EXPECT_EQ(pixelAt(m, 0, left + 25, 10), qRgb(255, 255, 255)) << ratio;
    }
}

TEST(SwfDisplayList, ColourTransformsScaleAndShiftChannels)
{
    // Red halved, blue raised by 100, alpha halved over white.
    Bits place;
    place.u8(0x02 | 0x04 | 0x08).u16(1).u16(1).translate(0, 0);
    place.ubits(1, 1).ubits(1, 1).ubits(4, 10);
    for (int v : {128, 256, 256, 128, 0, 0, 100, 0})
        place.sbits(10, v);
    swf::Movie m = swf::Movie::parse(movie(squareShape(1, 400, {0, 1, 2, 3}) + tag(26, place.data()) + showFrame()));
    QColor c = QColor::fromRgb(pixelAt(m, 0, 10, 10));
    EXPECT_NEAR(c.red(), 127 / 2 + 128, 2);
    EXPECT_NEAR(c.green(), 128, 2);
    EXPECT_NEAR(c.blue(), 100 / 2 + 128, 2);
}

TEST(SwfText, EditTextOfOldMoviesIsReadAsGbk)
{
    // "试题" in GBK; from version 6 on the same field holds UTF-8.
    const QByteArray gbk("\xca\xd4\xcc\xe2", 4);
    for (int version : {5, 6}) {
        QByteArray text = version >= 6 ? QStringLiteral("试题").toUtf8() : gbk;
        Bits edit;
        edit.u16(2).rect(0, 4000, 0, 1200).u8(0x80).u8(0x00).bytes(QByteArray("v\0", 2) + text + QByteArray(1, '\0'));
        QByteArray file = movie(tag(37, edit.data()) + showFrame());
        file[3] = char(version);
        swf::Movie m = swf::Movie::parse(file);
        const auto *field = std::get_if<swf::EditText>(m.character(2));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(QString::fromStdString(field->text), QStringLiteral("试题")) << version;
    }
}
