// The player widget drawing a document under the offscreen platform: loading, page turns by keys
// and wheel, the page indicator's count, the three zooms, right-button hand-over and find.
#include "swf/widget/swfplayerwidget.h"
#include "tests/swf/swfbuilder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace swftest;

namespace {

// Three pages 200 x 100 px: a red square left, then right, then none.
QString writeThreePageMovie(const QTemporaryDir &dir)
{
    // The square is character 1, 1000 twips (50 px) a side, placed at 200, 200 twips, so it covers
    // 10..60 px both ways. Tag 26 (PlaceObject2) with flags 0x05 (move, has matrix) moves depth 1
    // to 3000, 200 twips, so it covers 150..200 px on page 2. Tag 28 (RemoveObject2) clears depth
    // 1, which leaves page 3 empty.
    QByteArray tags = squareShape(1, 1000, {0, 1, 2, 3}) + placeObject2(1, 1, 200, 200) + showFrame()
        + tag(26, Bits().u8(0x05).u16(1).translate(3000, 200).data()) + showFrame() + tag(28, Bits().u16(1).data())
        + showFrame();
    QString path = dir.filePath("pages.swf");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(movie(tags, Form::Zlib, 200, 100, 3));
    return path;
}

void wheel(QWidget &w, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The angle delta is vertical; 120 is one wheel notch and a negative value scrolls down. The
    // event lands at 10, 10 in the widget, and the pixel delta stays empty.
    QWheelEvent event(QPointF(10, 10), w.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
        modifiers, Qt::NoScrollPhase, false);
    // sendEvent delivers the event at once, so the page and pixels can be checked on the next
    // line.
    QApplication::sendEvent(&w, &event);
}

// Each test gets a new folder, document and player. Members are destroyed in reverse order, so the
// player goes before the document and the document before the folder that holds its file.
class SwfPlayerWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // At 200 x 100 the show-all zoom draws one stage pixel per widget pixel, which the pixel
        // positions in these tests rely on.
        player.resize(200, 100);
        document = std::make_unique<swf::Document>(writeThreePageMovie(dir));
        ASSERT_TRUE(document->loaded());
        player.setDocument(document.get());
    }

    // grab paints the widget as it is now, without it being shown, so each check sees the state
    // left by the step before it.
    QRgb pixel(int x, int y) { return player.grab().toImage().pixel(x, y); }

    QTemporaryDir dir;
    std::unique_ptr<swf::Document> document;
    swf::PlayerWidget player;
};

TEST_F(SwfPlayerWidget, ShowsTheFirstPageAndTurnsPagesByKeysAndWheel)
{
    QSignalSpy pages(&player, &swf::PlayerWidget::pageChanged);
    EXPECT_EQ(player.page(), 1);
    EXPECT_EQ(player.pageCount(), 3);
    // The square covers 10..60 px on page 1.
    EXPECT_EQ(pixel(20, 20), qRgb(255, 0, 0));

    QTest::keyClick(&player, Qt::Key_PageDown);
    EXPECT_EQ(player.page(), 2);
    EXPECT_EQ(pixel(20, 20), qRgb(255, 255, 255));
    // On page 2 the square has moved to 150..200 px.
    EXPECT_EQ(pixel(160, 20), qRgb(255, 0, 0));
    wheel(player, -120);
    EXPECT_EQ(player.page(), 3);
    QTest::keyClick(&player, Qt::Key_Right); // no page beyond the last
    EXPECT_EQ(player.page(), 3);
    // Wheel deltas add up: two half notches of 60 make one notch upward.
    wheel(player, 60);
    EXPECT_EQ(player.page(), 3); // half a notch turns nothing yet
    wheel(player, 60);
    EXPECT_EQ(player.page(), 2);
    QTest::keyClick(&player, Qt::Key_Up);
    EXPECT_EQ(player.page(), 1);
    // Four turns emit the signal: 1→2, 2→3, 3→2 and 2→1. The refused Right and the first half
    // notch emit nothing. The signal carries the new page and the page count.
    ASSERT_EQ(pages.count(), 4);
    EXPECT_EQ(pages.last().at(0).toInt(), 1);
    EXPECT_EQ(pages.last().at(1).toInt(), 3);
}

TEST_F(SwfPlayerWidget, PlayingAdvancesUntilAPageTurnHoldsIt)
{
    document->play();
    // At 12 frames per second a frame lasts about 83 ms, so 5 s is plenty for one turn.
    QTRY_COMPARE_WITH_TIMEOUT(player.page(), 2, 5000); // 12 frames per second
    player.previousPage();
    // 300 ms is more than three frame intervals, so if playing had continued the page would have
    // moved past 1.
    QTest::qWait(300);
    EXPECT_EQ(player.page(), 1);
}

TEST_F(SwfPlayerWidget, ZoomToWidthFillsTheWidthAndScrollsWithTheWheel)
{
    QSignalSpy zooms(&player, &swf::PlayerWidget::zoomChanged);
    // The height limits show-all to scale 1, so the square sits at 110..160 px across.
    player.resize(400, 100); // show all: page 200 x 100 centred, 100 px margins
    EXPECT_EQ(pixel(90, 50), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(120, 20), qRgb(255, 0, 0));
    player.setZoom(swf::PlayerWidget::Zoom::FitWidth); // page now 400 x 200: square at 20..120
    EXPECT_EQ(zooms.count(), 1);
    EXPECT_EQ(pixel(40, 50), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(130, 50), qRgb(255, 255, 255));
    // The page is 200 px tall in a view 100 px high, so there is room to scroll. One notch moves
    // 80 px here, which puts the square at -60..40 px vertically.
    wheel(player, -120); // scrolls within the page instead of turning it
    EXPECT_EQ(player.page(), 1);
    EXPECT_EQ(pixel(40, 50), qRgb(255, 255, 255)) << "scrolled 80 px: the square ends at 40";
    EXPECT_EQ(pixel(40, 30), qRgb(255, 0, 0));
}

TEST_F(SwfPlayerWidget, ActualSizeShowsAPixelForAPixelAndScrollsBothWays)
{
    // ActualSize centres the smaller page: 100 px offset in both directions plus the square's own
    // 10 px.
    player.resize(400, 300); // the page 200 x 100 in the middle: square at 110..160, 110..160
    player.setZoom(swf::PlayerWidget::Zoom::ActualSize);
    EXPECT_EQ(pixel(105, 130), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(115, 155), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(165, 130), qRgb(255, 255, 255));
    player.resize(150, 60); // larger than the view: from its top left corner, square at 10..60
    EXPECT_EQ(pixel(30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(70, 30), qRgb(255, 255, 255));
    // Scrolling stops at the page's bottom edge, 100 - 60 = 40 px down, so the square covers
    // -30..20 px vertically.
    wheel(player, -120); // down as far as the page goes: 40 px
    EXPECT_EQ(player.page(), 1);
    EXPECT_EQ(pixel(30, 10), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(30, 30), qRgb(255, 255, 255));
    // Shift turns the wheel sideways. Its limit is 200 - 150 = 50 px, so the square covers -40..10
    // px across.
    wheel(player, -120, Qt::ShiftModifier); // sideways as far as the page goes: 50 px
    EXPECT_EQ(pixel(5, 10), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(30, 10), qRgb(255, 255, 255));
    wheel(player, -120);
    EXPECT_EQ(player.page(), 2) << "at the bottom the wheel turns the page";
}

TEST_F(SwfPlayerWidget, ThePageIndicatorCanBeLeftToTheOwner)
{
    const QImage with = player.grab().toImage();
    player.setPageIndicatorShown(false);
    const QImage without = player.grab().toImage();
    EXPECT_NE(with.pixel(185, 90), without.pixel(185, 90)) << "the indicator stands in the lower right corner";
    // Nothing of page 1 is drawn at 185, 90, so with the indicator gone only the page's white
    // shows there.
    EXPECT_EQ(without.pixel(185, 90), qRgb(255, 255, 255));
}

TEST_F(SwfPlayerWidget, RightButtonGoesToTheOwnerWithoutAMenu)
{
    QSignalSpy presses(&player, &swf::PlayerWidget::rightButtonPressed);
    QTest::mousePress(&player, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    ASSERT_EQ(presses.count(), 1);
    // The signal carries the press in global coordinates. PreventContextMenu keeps Qt from also
    // sending a context-menu event.
    EXPECT_EQ(presses.first().at(0).toPoint(), player.mapToGlobal(QPoint(30, 40)));
    EXPECT_EQ(player.contextMenuPolicy(), Qt::PreventContextMenu);
}

TEST(SwfPlayerWidgetLoading, AnUnreadableFileLeavesABlankPlayerAndAReason)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("bad.swf"));
    file.open(QIODevice::WriteOnly);
    file.write("not a movie");
    file.close();
    swf::Document bad(file.fileName());
    EXPECT_FALSE(bad.loaded());
    EXPECT_FALSE(bad.errorString().isEmpty());
    swf::PlayerWidget player;
    player.setDocument(&bad);
    // A document that did not load counts no pages.
    EXPECT_EQ(player.pageCount(), 0);
    swf::Document missing(dir.filePath("missing.swf"));
    EXPECT_FALSE(missing.loaded());
    player.setDocument(&missing);
    // Turning and playing a document that failed to load leave the page at 0 and draw nothing over
    // the window colour.
    player.nextPage();
    missing.play();
    EXPECT_EQ(player.page(), 0);
    EXPECT_EQ(player.grab().toImage().pixel(10, 10), player.palette().window().color().rgb());
}

TEST(SwfPlayerWidgetLoading, ADocumentDeletedLeavesABlankPlayer)
{
    QTemporaryDir dir;
    swf::PlayerWidget player;
    player.resize(200, 100);
    auto document = std::make_unique<swf::Document>(writeThreePageMovie(dir));
    player.setDocument(document.get());
    EXPECT_EQ(player.pageCount(), 3);
    // The player notices the document's destruction and drops its pointer. It keeps no dangling
    // reference and draws a blank page afterwards.
    document.reset();
    EXPECT_EQ(player.document(), nullptr);
    EXPECT_EQ(player.pageCount(), 0);
    player.nextPage();
    EXPECT_EQ(player.grab().toImage().pixel(20, 20), player.palette().window().color().rgb());
}

} // namespace

namespace {

TEST(SwfEditText, DeviceFontTextIsDrawnWithAnInstalledFont)
{
    // Flags: has text, has colour, has font (id 9, no such font: a device font); no outlines.
    Bits edit;
    // Tag 37 follows, with character id 2 and bounds of 4000 x 1200 twips, i.e. 200 x 60 px. The
    // text is 800 twips (40 px) high.
    edit.u16(2).rect(0, 4000, 0, 1200).u8(0x80 | 0x04 | 0x01).u8(0x00).u16(9).u16(800);
    // The text colour is opaque black. Then come the variable name "v" and the initial text
    // "MMMM", each ending in a zero byte. The length 8 is given because a plain char pointer would
    // stop at the first zero.
    edit.u8(0).u8(0).u8(0).u8(255).bytes(QByteArray("v\0MMMM\0", 8));
    const swf::Movie m = swf::Movie::parse(movie(tag(37, edit.data()) + placeObject2(1, 2) + showFrame()));
    const QImage image = swf::renderFrame(m, 0, QSize(200, 60), Qt::white);
    int dark = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    // More than 100 dark pixels show that glyphs were drawn even though no font 9 is defined.
    EXPECT_GT(dark, 100);
}

// Four pages of text: "AB", nothing, "试卷 AB" over "ab", "卷".
QString writeTextMovie(const QTemporaryDir &dir)
{
    // Indexes into this table: 0 A, 1 B, 2 试, 3 卷, 4 a, 5 b.
    const std::vector<uint16_t> codes = {'A', 'B', 0x8BD5, 0x5377, 'a', 'b'};
    // Lines are given bottom first, so character 3 reads "AB", "试卷", "ab" from top to bottom.
    QByteArray tags = wideFont(1, codes) + staticText(2, 1, {{0, 1}}) + staticText(3, 1, {{4, 5}, {2, 3}, {0, 1}})
        + staticText(4, 1, {{3}});
    // Page 1 shows text 2. Removing depth 1 leaves page 2 without text.
    tags += placeObject2(1, 2) + showFrame() + tag(28, Bits().u16(1).data()) + showFrame();
    // Text 3 fills page 3. It is removed before text 4 takes depth 1 for page 4.
    tags += placeObject2(1, 3) + showFrame() + tag(28, Bits().u16(1).data()) + placeObject2(1, 4) + showFrame();
    QString path = dir.filePath("text.swf");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(movie(tags, Form::Zlib, 200, 100, 4));
    return path;
}

// A player shown drawing the four pages of text.
class TextPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document.loaded());
        player.resize(200, 100);
        player.setDocument(&document);
        // The player is shown so that key clicks, mouse drags and the find bar act on a visible
        // widget.
        player.show();
    }

    QTemporaryDir dir;
    // dir is declared first, so the folder exists when this initializer writes the movie into it.
    swf::Document document {writeTextMovie(dir)};
    swf::PlayerWidget player;
};

class SwfPlayerFind : public TextPlayer { };
class SwfPlayerSelection : public TextPlayer { };

TEST_F(SwfPlayerFind, FindsOnThisAndLaterPagesAndStepsThroughMatchesTurningPages)
{
    QTest::keyClick(&player, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(player.findBarOpen());
    auto *edit = player.findChild<QLineEdit *>();
    ASSERT_TRUE(edit);

    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(document.findText(), QStringLiteral("ab"));
    EXPECT_EQ(player.page(), 1);
    // "ab" matches "AB" on page 1, so the search ignores case. matches() holds the hits of the
    // page shown.
    EXPECT_EQ(int(document.matches().size()), 1);
    const QImage highlighted = player.grab().toImage();
    EXPECT_NE(highlighted.pixel(player.currentMatchRect().center().toPoint()), qRgb(255, 255, 255));

    // Enter: page 3 has "AB" and "ab"; Shift+Enter goes back.
    QTest::keyClick(edit, Qt::Key_Return);
    // Page 2 has no text, so the next match is on page 3: "AB" and "ab".
    EXPECT_EQ(player.page(), 3);
    EXPECT_EQ(int(document.matches().size()), 2);
    EXPECT_EQ(document.currentMatch(), 0);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(document.currentMatch(), 1);
    QTest::keyClick(edit, Qt::Key_Return);
    // After the last match on page 3 the search wraps to page 1.
    EXPECT_EQ(player.page(), 1);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    // Shift+Enter steps back from page 1 to the last match on page 3, which has index 1.
    EXPECT_EQ(player.page(), 3);
    EXPECT_EQ(document.currentMatch(), 1);

    // Chinese text is found too, from the current page on.
    player.find(QString::fromUtf8("卷"));
    // The search starts from the shown page, which already contains 卷 in "试卷".
    EXPECT_EQ(player.page(), 3);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(player.page(), 4);
    player.find(QString::fromUtf8("没有"));
    EXPECT_EQ(int(document.matches().size()), 0);

    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(player.findBarOpen());
}

TEST(SwfPlayerMoved, PageZoomAndFindStayWithTheWidgetWhenItMovesToAnotherParent)
{
    QTemporaryDir dir;
    QWidget page, fullScreen;
    swf::Document document(writeTextMovie(dir));
    // The page widget owns the player and deletes it last. By then document has already gone,
    // which the player allows.
    auto *player = new swf::PlayerWidget(&page);
    player->resize(200, 100);
    player->setDocument(&document);
    player->setZoom(swf::PlayerWidget::Zoom::FitWidth);
    player->openFindBar();
    player->find(QStringLiteral("AB"));
    document.findNext();
    // "AB" also matches page 1, so the first findNext moves on to page 3.
    ASSERT_EQ(player->page(), 3);
    for (QWidget *parent : {&fullScreen, &page}) {
        player->setParent(parent);
        player->show();
        EXPECT_EQ(player->page(), 3);
        EXPECT_EQ(player->zoom(), swf::PlayerWidget::Zoom::FitWidth);
        EXPECT_EQ(document.findText(), QStringLiteral("AB"));
        EXPECT_EQ(int(document.matches().size()), 2); // "AB" and "ab"
        EXPECT_EQ(document.currentMatch(), 0);
    }
}

TEST_F(SwfPlayerSelection, DraggingSelectsTheTextCtrlCCopiesItAndATurnClearsIt)
{
    const QImage before = player.grab().toImage();

    QTest::mousePress(&player, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(&player, QPoint(197, 97));
    // The drag covers the whole stage, so page 1's single line gives one selection box.
    QTest::mouseRelease(&player, Qt::LeftButton, {}, QPoint(197, 97));
    ASSERT_TRUE(document.hasSelection());
    const std::vector<QRectF> drawn = player.selectionRects();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(player.grab().toImage().pixel(drawn[0].center().toPoint()), before.pixel(drawn[0].center().toPoint()))
        << "the selection is drawn over its characters";
    QTest::keyClick(&player, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("AB"));

    QTest::mouseClick(&player, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_FALSE(document.hasSelection()) << "a click without a drag selects nothing";

    player.goToPage(3);
    QTest::keyClick(&player, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&player, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+A selects the whole page, and the copied lines are joined with newlines from top to
    // bottom.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("AB\n试卷\nab"));
    player.nextPage();
    EXPECT_FALSE(document.hasSelection()) << "turning the page clears the selection";
    EXPECT_TRUE(player.selectionRects().empty());
}

// Picking a box: the pointer is offered what the offer finds, a click takes it, a drag takes the
// box dragged, Esc gives up.
TEST_F(SwfPlayerSelection, PickingOffersABoxAndTakesItOrTheBoxDragged)
{
    // At 20 twips a pixel, the 4000 x 2000 twip stage is drawn at 200 x 100 px.
    const QRectF question(0, 0, 2000, 1000); // the stage's upper left quarter, in twips
    // The offer gets the page index and the pointer in twips. It returns a box only when the
    // pointer lies inside question.
    const auto offer = [&](int, QPointF at) { return question.contains(at) ? std::optional(question) : std::nullopt; };
    QSignalSpy picked(&player, &swf::PlayerWidget::boxPicked);

    player.startPicking(offer);
    QTest::mouseMove(&player, QPoint(50, 20));
    // The pointer at 50, 20 px is 1000, 400 twips, inside question. The offered box comes back in
    // widget pixels.
    EXPECT_EQ(player.offeredRect(), QRectF(0, 0, 100, 50)) << "a quarter of the page drawn 200 x 100";
    QTest::mouseClick(&player, Qt::LeftButton, {}, QPoint(50, 20));
    ASSERT_EQ(picked.count(), 1);
    // The picked page index is zero-based, while page() counts from 1.
    EXPECT_EQ(picked.last().at(0).toInt(), 0);
    EXPECT_EQ(picked.last().at(1).toRectF(), question);
    EXPECT_FALSE(player.picking()) << "a pick ends picking";
    EXPECT_FALSE(document.hasSelection()) << "picking selects no text";

    player.startPicking(offer);
    QTest::mousePress(&player, Qt::LeftButton, {}, QPoint(20, 60));
    QTest::mouseMove(&player, QPoint(120, 90));
    QTest::mouseRelease(&player, Qt::LeftButton, {}, QPoint(120, 90));
    ASSERT_EQ(picked.count(), 2);
    // The drag from 20, 60 to 120, 90 px becomes 400..2400 by 1200..1800 twips.
    EXPECT_EQ(picked.last().at(1).toRectF(), QRectF(400, 1200, 2000, 600)) << "the box dragged, in twips";

    player.startPicking(offer);
    QTest::keyClick(&player, Qt::Key_Escape);
    EXPECT_FALSE(player.picking());
    QTest::mouseClick(&player, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(picked.count(), 2) << "nothing is picked once picking was given up";
}

} // namespace
