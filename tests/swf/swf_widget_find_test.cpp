// Find in a document drawn by the player, on a shared page whose letters only their shapes name: the
// codes' text is searched at once, the page is read on a worker thread, and the hits appear
// where the word is drawn; a page that recognition gives up on says so.
#include "swf/widget/swfplayerwidget.h"
#include "tests/support/testpaths.h"
#include "tests/support/waiting.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString sharedPage()
{
    return testpaths::testDataDir() + "/swf/documents/tourismnz2008_20.swf";
}

swf::DocumentOptions keptIn(const QString &textCacheFolder)
{
    swf::DocumentOptions options;
    options.textCacheFolder = textCacheFolder;
    return options;
}

TEST(SwfPlayerFindRecognized, FindsAWordOnlyItsShapesNameAndHighlightsItWhereItIsDrawn)
{
    QTemporaryDir cache;
    swf::Document document(sharedPage(), keptIn(cache.path()));
    ASSERT_TRUE(document.loaded());
    swf::PlayerWidget player;
    // The page (595 x 839 stage pixels) is drawn at its own size below the find bar.
    player.resize(595, 1000);
    player.setDocument(&document);
    player.show();
    player.openFindBar();
    player.find(QStringLiteral("component"));
    auto *label = player.findChild<QLabel *>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(document.matches().empty()); // the codes lack its o, m and e
    EXPECT_TRUE(document.readingPage());
    EXPECT_EQ(label->text(), QString::fromUtf8("正在识别本页文字…"));

    ASSERT_TRUE(WaitUntil([&] { return !document.readingPage(); }, std::chrono::minutes(3)));
    ASSERT_GE(document.matches().size(), 1U) << label->toolTip().toStdString();
    EXPECT_EQ(label->text(), QStringLiteral("1 / %1").arg(document.matches().size()));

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
    swf::Document again(sharedPage(), keptIn(cache.path()));
    again.find(QStringLiteral("component"));
    EXPECT_FALSE(again.readingPage());
    EXPECT_GE(again.matches().size(), 1U);
}

TEST(SwfPlayerFindRecognized, APageThatCouldNotBeReadInFullSaysSo)
{
    swf::recognition::Budget nothing;
    nothing.images = 0;
    swf::DocumentOptions options;
    options.recognitionBudget = nothing;
    swf::Document document(sharedPage(), options);
    ASSERT_TRUE(document.loaded());
    swf::PlayerWidget player;
    player.setDocument(&document);
    player.openFindBar();
    player.find(QStringLiteral("component"));
    ASSERT_TRUE(WaitUntil([&] { return !document.readingPage(); }, std::chrono::minutes(1)));
    auto *label = player.findChild<QLabel *>();
    EXPECT_EQ(label->text(), QString::fromUtf8("未找到（本页文字未能全部识别）"));
    EXPECT_TRUE(label->toolTip().contains(QStringLiteral("lines and pictures"))) << label->toolTip().toStdString();
}

// What capturing a question asks of a page only recognition can read: its whole text, read in the
// background, and a word when that is done.
TEST(SwfDocumentPageText, TheShownPageIsReadWholeAndSaysWhen)
{
    swf::Document document(sharedPage());
    ASSERT_TRUE(document.loaded());
    EXPECT_FALSE(swf::joinedText(document.pageText(0)).contains(QStringLiteral("component")))
        << "the codes alone lack the word";
    QSignalSpy read(&document, &swf::Document::pageTextRead);
    document.readShownPageText();
    EXPECT_TRUE(document.readingPage());
    ASSERT_TRUE(WaitUntil([&] { return read.count() == 1; }, std::chrono::minutes(3)));
    EXPECT_EQ(read.first().at(0).toInt(), 0);
    EXPECT_TRUE(swf::joinedText(document.pageText(0)).contains(QStringLiteral("component")));
    document.readShownPageText();
    EXPECT_FALSE(document.readingPage()) << "a page read is not read again";
}

} // namespace
