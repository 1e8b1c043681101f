// Find in the player on a shared document page whose letters only their shapes name: the
// codes' text is searched at once, the page is read on a worker thread, and the hits appear
// where the word is drawn; a page that recognition gives up on says so.
#include "swf/widget/swfplayerwidget.h"
#include "tests/support/testpaths.h"
#include "tests/support/waiting.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SwfPlayerFindRecognized, FindsAWordOnlyItsShapesNameAndHighlightsItWhereItIsDrawn)
{
    QTemporaryDir cache;
    swf::PlayerWidget player(nullptr, cache.path());
    // The page (595 x 839 stage pixels) is drawn at its own size below the find bar.
    player.resize(595, 1000);
    ASSERT_TRUE(player.setMovie(testpaths::testDataDir() + "/swf/documents/tourismnz2008_20.swf"));
    player.show();
    player.openFindBar();
    player.find(QStringLiteral("component"));
    auto *label = player.findChild<QLabel *>();
    ASSERT_TRUE(label);
    EXPECT_EQ(player.matchCount(), 0); // the codes lack its o, m and e
    EXPECT_TRUE(player.readingPage());
    EXPECT_EQ(label->text(), QString::fromUtf8("正在识别本页文字…"));

    ASSERT_TRUE(WaitUntil([&] { return !player.readingPage(); }, std::chrono::minutes(3)));
    ASSERT_GE(player.matchCount(), 1) << label->toolTip().toStdString();
    EXPECT_EQ(label->text(), QStringLiteral("1 / %1").arg(player.matchCount()));

    // Where the shared picture of the page shows the word: about x 116-154, y 175-180.
    const int barHeight = player.findChild<QLineEdit *>()->parentWidget()->height();
    const QRectF onStage = player.currentMatchRect().translated(0, -(barHeight + (1000 - barHeight - 839) / 2.0));
    EXPECT_TRUE(onStage.contains(QPointF(135, 177))) << onStage.x() << "," << onStage.y() << " " << onStage.width();
    EXPECT_GT(onStage.width(), 28);
    EXPECT_LT(onStage.width(), 50);
    const QImage shown = player.grab().toImage();
    const QRect highlight = player.currentMatchRect().toAlignedRect();
    int ink = 0;
    for (int x = highlight.left(); x <= highlight.right(); ++x)
        ink += qGray(shown.pixel(x, highlight.center().y())) < 160;
    EXPECT_GT(ink, 5) << "no letters drawn under the highlight";

    // The page read is kept: another player finds the word at once.
    swf::PlayerWidget again(nullptr, cache.path());
    ASSERT_TRUE(again.setMovie(testpaths::testDataDir() + "/swf/documents/tourismnz2008_20.swf"));
    again.openFindBar();
    again.find(QStringLiteral("component"));
    EXPECT_FALSE(again.readingPage());
    EXPECT_GE(again.matchCount(), 1);
}

TEST(SwfPlayerFindRecognized, APageThatCouldNotBeReadInFullSaysSo)
{
    swf::PlayerWidget player;
    swf::recognition::Budget nothing;
    nothing.images = 0;
    player.setRecognitionBudget(nothing);
    ASSERT_TRUE(player.setMovie(testpaths::testDataDir() + "/swf/documents/tourismnz2008_20.swf"));
    player.openFindBar();
    player.find(QStringLiteral("component"));
    ASSERT_TRUE(WaitUntil([&] { return !player.readingPage(); }, std::chrono::minutes(1)));
    auto *label = player.findChild<QLabel *>();
    EXPECT_EQ(label->text(), QString::fromUtf8("未找到（本页文字未能全部识别）"));
    EXPECT_TRUE(label->toolTip().contains(QStringLiteral("lines and pictures"))) << label->toolTip().toStdString();
}

} // namespace
