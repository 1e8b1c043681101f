/*
 * Drives the my papers page through its delete button, its context-menu actions and its category
 * view's double-click, then checks both the shown models and the bytes left in the list file. Each
 * test builds a fresh MyPapersInstallation and writes its list lines with line() before calling
 * shownPage, because the tests expect the page to read the list when it is created. Menu actions
 * are looked up by object name, such as N5, N7, N12 and N13.
 */
#include "client/gui/pages/mypapers/frmmyshiti.h"
#include "common/gbk.h"
#include "tests/client/gui/pages/mypapers/mypapersfixture.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace mypapers;
using namespace gui;

namespace {

using Codes = std::vector<std::string>;

std::string line(const std::string &name, const std::string &path, const std::string &key)
{
    return "01," + name + ",1KB," + path + ",1," + key + ",\r\n";
}

void trigger(QMenu *menu, const char *name)
{
    // findChild returns null when no action has that name, so a misspelt name crashes the test
    // instead of failing it.
    menu->findChild<QAction *>(name)->trigger();
}

} // namespace

TEST(MyShiTiView, EqualLinesShowTwiceAndDeletingOneRemovesOnlyTheLastLine)
{
    MyPapersInstallation app;
    const std::string doc = app.document("高考 数学.doc");
    const std::string equal = line("a", doc, "01_01_011_022_000_1_a.doc");
    const std::string other = line("b", doc, "01_01_012_000_000_1_b.doc");
    // The two byte-identical lines show as two rows named "a".
    app.putList(equal + equal + other);
    auto page = app.shownPage();
    EXPECT_EQ(NamesOf(*page->papers()), (Codes {"a", "a", "b"}));
    EXPECT_EQ(CodesOf(*page->categories()), (Codes {"01_", "01_011_", "01_011_022_", "01_012_"}));

    FocusPaper(page->tlMyShiTi(), *page->papers(), "a");
    // Of the two equal lines, only one is removed, and the file keeps "b" after the remaining "a".
    page->findChild<QPushButton *>("btnDel")->click();
    EXPECT_EQ(app.list(), equal + other);
    EXPECT_EQ(NamesOf(*page->papers()), (Codes {"a", "b"}));

    FocusPaper(page->tlMyShiTi(), *page->papers(), "b");
    // N5 removes the focused paper "b", which leaves category 01_012_ with no paper at all.
    trigger(page->pmMyShiTi(), "N5");
    EXPECT_EQ(CodesOf(*page->categories()), (Codes {"01_", "01_011_", "01_011_022_"}))
        << "the leaf left without papers went";

    // N13 removes every paper. The list file is left empty rather than deleted, and the document
    // in papers/ stays where it was.
    trigger(page->pmMyShiTi(), "N13");
    EXPECT_TRUE(page->papers()->flatRows().empty());
    EXPECT_EQ(app.list(), "");
    EXPECT_TRUE(page->categories()->flatRows().empty()) << "groups went with their last leaves";
    EXPECT_TRUE(QFileInfo::exists(gbk::toPath(doc))) << "removing a paper never deletes its document";
}

TEST(MyShiTiView, LoadingDropsPapersWhoseDocumentsAreGoneAndRebuildsTheTree)
{
    MyPapersInstallation app;
    const std::string kept = app.document("kept.doc");
    const std::string short_ = line("short", kept, "01_01_011_000_1_short.doc");
    // The list holds a line whose document is absent, a line that cannot be parsed, a normal line,
    // and a line whose key has too few parts. Loading rewrites the file without the first line
    // only.
    app.putList(line("gone", app.appDir() + "papers/gone.doc", "02_02_011_000_1_gone.doc") + "unreadable\r\n"
        + line("kept", kept, "01_01_011_022_000_1_kept.doc") + short_);
    auto page = app.shownPage();
    EXPECT_EQ(NamesOf(*page->papers()), (Codes {"kept", "short"})) << "a paper filed under no category is listed";
    EXPECT_EQ(app.list(), "unreadable\r\n" + line("kept", kept, "01_01_011_022_000_1_kept.doc") + short_);
    EXPECT_EQ(CodesOf(*page->categories()), (Codes {"01_", "01_011_", "01_011_022_"}))
        << "02_ lost its only paper; the paper keyed with its size is filed nowhere";
}

TEST(MyShiTiView, DoubleClickOnALeafShowsItsPapersAndRefreshShowsAllAgain)
{
    MyPapersInstallation app;
    const std::string doc = app.document("x.doc");
    app.putList(line("algebra", doc, "01_01_011_022_000_1_a.doc") + line("chinese", doc, "01_01_012_000_000_1_c.doc")
        + line("algebra 2", app.appDir() + "papers/gone.doc", "01_01_011_022_000_1_b.doc"));
    auto page = app.shownPage();
    // The first load dropped the gone.doc line from the file, so it is written back here. A
    // double-click then shows "algebra 2" even though its document is absent, while N12 reloads
    // and drops it again.
    app.putList(line("algebra", doc, "01_01_011_022_000_1_a.doc") + line("chinese", doc, "01_01_012_000_000_1_c.doc")
        + line("algebra 2", app.appDir() + "papers/gone.doc", "01_01_011_022_000_1_b.doc"));

    FocusCategory(page->tlMyShiTiClass(), *page->categories(), "01_011_022_");
    emit page->tlMyShiTiClass()->doubleClicked(page->tlMyShiTiClass()->currentIndex());
    EXPECT_EQ(NamesOf(*page->papers()), (Codes {"algebra", "algebra 2"})) << "documents are not tested here";

    FocusCategory(page->tlMyShiTiClass(), *page->categories(), "01_011_");
    emit page->tlMyShiTiClass()->doubleClicked(page->tlMyShiTiClass()->currentIndex());
    // A group such as 01_011_ holds no papers of its own, so double-clicking it leaves the list
    // unchanged.
    EXPECT_EQ(NamesOf(*page->papers()), (Codes {"algebra", "algebra 2"})) << "a group shows nothing of its own";

    trigger(page->pmMyShiTi(), "N12");
    EXPECT_EQ(NamesOf(*page->papers()), (Codes {"algebra", "chinese"}));
}

TEST(MyShiTiView, AFinishedDownloadJoinsUnderItsCategory)
{
    MyPapersInstallation app;
    auto page = app.shownPage();
    // The page comes up with no list file at all; the first download creates one.
    EXPECT_EQ(app.list(), "(missing)") << "a missing list file is an empty list";
    EXPECT_TRUE(page->categories()->flatRows().empty());

    const std::string downed = app.document("02_02_011_000_000_7_期中 试卷.doc", 7);
    core::PaperRef paper;
    paper.name = QStringLiteral("期中 试卷");
    paper.sizeKB = 7;
    paper.localPath = gbk::toPath(downed);
    page->addDownedFile(paper);
    // The same download is added twice. Two equal lines are appended to the file, yet the page
    // shows only one row until the list is loaded again.
    page->addDownedFile(paper);
    EXPECT_EQ(NamesOf(*page->papers()), (Codes {gbk::literal("期中 试卷")})) << "a name is shown once";
    // Compared with line(), a downloaded line takes its first field from the key's first part,
    // writes its size as "7 KB" with a space, puts 0 in the fifth field, and uses the document's
    // file name as its key.
    const std::string expected = "02," + gbk::literal("期中 试卷") + ",7 KB," + downed + ",0,"
        + gbk::literal("02_02_011_000_000_7_期中 试卷.doc") + ",\r\n";
    EXPECT_EQ(app.list(), expected + expected);
    EXPECT_EQ(CodesOf(*page->categories()), (Codes {"02_", "02_011_"}));

    // N7 reloads from the file, and the reloaded list shows both equal lines.
    trigger(page->pmMyShiTi(), "N7");
    EXPECT_EQ(page->papers()->flatRows().size(), 2u) << "loaded again, both lines show";
}
