// The download center page offscreen: navigation, the commands of every list's context menu,
// double clicks, the scheduler's timer, and the two notices.
#include "client/core/configuration.h"
#include "client/core/downloads/listicons.h"
#include "client/core/downloads/resumable.h"
#include "client/gui/dialogs/frmdownswftips.h"
#include "client/gui/dialogs/frmdowntips.h"
#include "client/gui/pages/downloads/frmdowncenter.h"
#include "common/files.h"
#include "common/gbk.h"
#include "tests/client/core/downloads/downloadtesting.h"
#include "tests/support/recordedrequests.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace downloads;
using namespace gui;
using namespace downloadtesting;
using core::GridModel;
using core::RowHandle;
using gui::TuFrmDownSwfTips;
using gui::TuFrmDownTips;
using testsupport::RecordedRequests;

namespace {

// Each test builds its own page, and the member order matters because members are initialized in
// declaration order. The temporary folder exists before madeInstallation lays out the installation
// in it. config exists before configured() writes the download folder into it. The center is built
// from that configuration and the recorded requests before the page wraps it. lists is a reference
// into the center, so it is valid only while this Page lives.
struct Page {
    DownloadSite site;
    QTemporaryDir app;
    core::Installation installation = madeInstallation();
    RecordedRequests requests;
    core::Configuration config {installation};
    DownloadCenter center {installation, configured(), requests.readingFiles, nullptr};
    TuFrmDownCenter page {center, requests};
    TaskLists &lists = center.lists();

    core::Installation madeInstallation()
    {
        // The installation is portable and rooted at the temporary folder. List files are expected
        // under its data folder (see listFile), and the scheduler test expects finished documents
        // under its doc folder.
        QDir(app.path()).mkpath("data");
        QDir(app.path()).mkpath("doc");
        return core::Installation::portable(app.path());
    }
    const core::Configuration &configured()
    {
        // The download folder is the installation's documents folder, converted to a GBK string
        // before it is stored.
        config->DownDirPath = gbk::fromPath(installation.documentsDir());
        return config;
    }

    // A file in the download folder, as a GBK path.
    std::string file(const std::string &name)
    {
        // Writes the three bytes "doc" at the site's save path for the name, so the file really
        // exists on disk. The returned path joins the site's save folder and the name as one GBK
        // string.
        files::writeFileAtomically(site.savePathOf(name), "doc");
        return site.saveDir() + name;
    }
    // Paths are kept as GBK strings, so they are turned back into a file system path before the
    // check.
    bool exists(const std::string &path) const { return QFile::exists(gbk::toPath(path)); }
    // List files are looked up by bare name under the data folder; for example,
    // listFile("downedlist.dat") checks <app>/data/downedlist.dat.
    bool listFile(const char *name) const { return QFile::exists(app.path() + "/data/" + name); }

    void focus(GridModel &list, int position)
    {
        // Makes the row at the given position the view's current row, which the single-row
        // commands in these tests then act on.
        page.listView(list)->setCurrentIndex(list.indexOf(list.childAt(position)));
    }
    void command(GridModel &list, const char *caption)
    {
        // Captions are matched exactly against the menu's action texts, so a caption that differs
        // by one character fails the test.
        for (QAction *action : page.menuOf(list)->actions()) {
            if (action->text() == QString::fromUtf8(caption)) {
                action->trigger();
                return;
            }
        }
        // FAIL() returns only from this helper, so the calling test records the failure and goes
        // on with its next step.
        FAIL() << "no entry " << caption;
    }
};

// Answers the message box that a command opened with the given button; the command's answer
// has run when this returns.
void answerBox(QMessageBox::StandardButton button)
{
    QMessageBox *box = nullptr;
    // WaitUntil polls until the active modal widget is a message box, because the command opens it
    // and it may appear only once events run. A failed ASSERT here returns only from this helper.
    ASSERT_TRUE(WaitUntil([&] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); }));
    box->button(button)->click();
}

// A click on an entry of the navigation tree, by its caption.
void navigate(gui::TuFrmDownCenter &page, const char *caption)
{
    // Searches the whole navigation tree, from its first top-level item and recursing into
    // children, for an item whose display text equals the caption exactly.
    QAbstractItemModel *model = page.navigation()->model();
    const QModelIndexList found = model->match(
        model->index(0, 0), Qt::DisplayRole, QString::fromUtf8(caption), 1, Qt::MatchExactly | Qt::MatchRecursive);
    // The match stops at one hit, so this fails when the caption is absent, not when it appears
    // twice.
    ASSERT_EQ(found.size(), 1) << caption;
    // The clicked signal is emitted directly instead of sending a mouse click, so the page need
    // not be shown or laid out.
    emit page.navigation()->clicked(found.front());
}

// The paper the catalog queues: its document is docBase + fullName.
core::PaperRef paperAt(const DownloadSite &site, const char *name, std::int64_t sizeKB, const std::string &fullName)
{
    core::PaperRef paper;
    paper.name = QString::fromUtf8(name);
    paper.docUrl = QString::fromStdString(site.docBase());
    paper.fullName = gbk::toQString(fullName);
    paper.sizeKB = sizeKB;
    return paper;
}

// Reads one column of every child row of the list, in row order, as the list's cell strings.
std::vector<std::string> column(const GridModel &list, int at)
{
    std::vector<std::string> values;
    for (const RowHandle &row : list.children())
        values.push_back(list.cell(row, at));
    return values;
}

TEST(DownCenter, NavigationShowsOneListAtATime)
{
    Page p;
    const struct {
        const char *caption;
        GridModel *list;
    } cases[] = {{"正在下载", &p.lists.tlDownLoading}, {"已下载", &p.lists.tlDowned}, {"回收站", &p.lists.tlDel},
        {"已阅读", &p.lists.tlReaded}, {"全部任务", &p.lists.tlDownAll}};
    // The clicks run in turn on one page, so each check also covers the switch away from the list
    // the previous click showed.
    for (const auto &c : cases) {
        navigate(p.page, c.caption);
        EXPECT_EQ(p.page.visibleList(), p.page.listView(*c.list)) << c.caption;
    }
    // These two entries show no task list. Each click records one site list request, Newest then
    // Best in click order, and afterwards the related software view is expected to hold eleven
    // rows.
    navigate(p.page, "最近更新");
    navigate(p.page, "推荐下载");
    EXPECT_EQ(p.requests.siteLists, (std::vector<core::SiteList> {core::SiteList::Newest, core::SiteList::Best}));
    EXPECT_EQ(p.page.relatedSoftware()->model()->rowCount(), 11);
}

TEST(DownCenter, AQueuedPaperIsFetchedAndMovedToTheDownloadedListByTheScheduler)
{
    Page p;
    const std::string name = "01_01_001_002_003_200_queued.doc";
    // The site serves 200 * 1024 bytes under the name the paper points to, and the paper reports
    // the matching 200 KB.
    p.site.putDocument(name, DocumentBytes(200 * 1024));
    p.center.AddDownload(paperAt(p.site, "queued", 200, name));
    ASSERT_EQ(p.lists.tlDownLoading.childCount(), 1);
    // The task saves into the installation's doc folder, which configured() made the download
    // folder. The expected path is built as a GBK string, like the list's cells.
    const std::string saved = gbk::fromPath(p.app.path()) + "/doc/" + name;
    EXPECT_EQ(column(p.lists.tlDownLoading, downloading::kSavePath), std::vector<std::string> {saved});
    // The scheduler runs asynchronously, so the test waits until the downloaded list holds the
    // finished row.
    ASSERT_TRUE(WaitUntil([&] { return p.lists.tlDowned.childCount() == 1; }));
    EXPECT_EQ(p.lists.tlDownLoading.childCount(), 0);
    EXPECT_EQ(column(p.lists.tlDowned, downed::kName), std::vector<std::string> {"queued"});
    EXPECT_TRUE(p.center.IsDowned("queued"));
    // The size cell is written from the paper's sizeKB: 200 becomes "200 KB".
    EXPECT_EQ(column(p.lists.tlDowned, downed::kSize), std::vector<std::string> {"200 KB"});
    EXPECT_TRUE(p.exists(saved));
    // Finishing the task also writes the downloaded list's file into the data folder.
    EXPECT_TRUE(p.listFile("downedlist.dat"));
}

// "删除任务" of each list: what the bin receives, what stays on disk, which file is written.
TEST(DownCenter, DeleteCommandsOfEachList)
{
    // Each list is picked by a function of the TaskLists rather than stored as a pointer. Every
    // case builds a fresh Page, whose lists do not exist yet when the table is made.
    struct Case {
        const char *what;
        GridModel *(*list)(TaskLists &);
        const char *caption;
        const char *file;
        bool deletesDocument;
    };
    const Case cases[] = {
        {"downloading", [](TaskLists &l) { return &l.tlDownLoading; }, "删除任务", "downloadingList.dat", false},
        {"downloaded", [](TaskLists &l) { return &l.tlDowned; }, "删除任务", "downedlist.dat", false},
        {"all tasks", [](TaskLists &l) { return &l.tlDownAll; }, "删除任务", "downalllist.dat", true},
        {"downloading, all", [](TaskLists &l) { return &l.tlDownLoading; }, "全部删除", "downloadingList.dat", false},
        {"downloaded, all", [](TaskLists &l) { return &l.tlDowned; }, "删除全部", "downedlist.dat", false},
        {"all tasks, all", [](TaskLists &l) { return &l.tlDownAll; }, "全部删除", "downalllist.dat", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh page per case keeps one case's deletions out of the next.
        Page p;
        const std::string done = p.file("01_done.doc");
        // The downloaded and downloading lists get one row each, and only the downloaded task's
        // document exists on disk. RebuildAllTasks then fills the all-tasks list from both, with
        // the downloaded task last.
        p.lists.addDowned("done", "1 KB", gbk::toPath(done), "2026-12-13 01:00:00");
        p.lists.addDownloading("loading", "2 KB", "u", "01_l.doc", p.site.savePathOf("01_l.doc"));
        p.lists.RebuildAllTasks();
        GridModel &list = *c.list(p.lists);
        const int before = list.childCount();
        // before - 1 is the last row. That is row 0 in the downloading and downloaded lists, which
        // hold one row each, and row 1 in the all-tasks list, which holds two.
        p.focus(list, before - 1); // the downloaded row in the all-tasks list
        p.command(list, c.caption);

        // The two captions other than "删除任务" act on the whole list.
        const bool all = std::string_view(c.caption) != "删除任务";
        // A single delete leaves before - 1 rows and bins one. A whole-list delete moves all
        // before rows into the bin; for example, the all-tasks list sends two.
        EXPECT_EQ(list.childCount(), all ? 0 : before - 1);
        EXPECT_EQ(p.lists.tlDel.childCount(), all ? before : 1);
        // Every delete rewrites the file of the list it came from.
        EXPECT_TRUE(p.listFile(c.file));
        // The downloaded document survives every case except the two all-tasks commands, which
        // also remove it from disk.
        EXPECT_EQ(p.exists(done), !c.deletesDocument || &list == &p.lists.tlDownLoading);
        // None of these deletes writes the bin's own list file.
        EXPECT_FALSE(p.listFile("delList.dat"));
    }
}

TEST(DownCenter, RecycleBinDeleteAsksWhetherToDeleteTheFile)
{
    // Yes removes the rows and their files, No removes the rows but keeps the files, and Cancel
    // leaves both the bin and the disk as they were.
    const struct {
        QMessageBox::StandardButton answer;
        bool rowGone;
        bool fileGone;
    } cases[] = {{QMessageBox::Yes, true, true}, {QMessageBox::No, true, false}, {QMessageBox::Cancel, false, false}};
    for (const auto &c : cases) {
        for (const char *caption : {"删除", "清空"}) {
            SCOPED_TRACE(caption);
            Page p;
            // The first binned task points at a path where no file was written, so deleting it has
            // no file to remove.
            const QString gone = p.site.savePathOf("missing.doc");
            const std::string kept = p.file("01_binned.doc");
            p.lists.recycle(std::make_shared<Task>(0, "missing", "s", "", "", gone), RecycledFrom::Downloaded);
            p.lists.recycle(
                std::make_shared<Task>(0, "binned", "s", "", "", gbk::toPath(kept)), RecycledFrom::Downloaded);
            // Row 1 is the binned task with the real file, so a single delete acts on it.
            p.focus(p.lists.tlDel, 1);
            p.command(p.lists.tlDel, caption);
            answerBox(c.answer);
            // With Yes or No, "删除" removes only the focused row and leaves 1 of the 2 rows, while
            // "清空" leaves 0. Cancel keeps both rows.
            const int expected = c.rowGone ? (std::string_view(caption) == "清空" ? 0 : 1) : 2;
            EXPECT_EQ(p.lists.tlDel.childCount(), expected);
            // Only a Yes removes the binned row's document from disk.
            EXPECT_EQ(p.exists(kept), !c.fileGone);
        }
    }
}

TEST(DownCenter, ReadListCommands)
{
    Page p;
    p.lists.AddRead({false, "one", "http://h/doc/", "/s/01_a_b.swf", "1 KB"});
    p.lists.AddRead({false, "two", "http://h/doc/", "/s/02_c.swf", "2 KB"});
    // The ticks the entries hold, and the check boxes their rows show.
    const auto ticks = [&p] {
        std::vector<bool> ticked;
        for (const RowHandle &row : p.lists.tlReaded.children())
            ticked.push_back(p.lists.readEntryOf(row)->ticked);
        return ticked;
    };
    p.focus(p.lists.tlReaded, 0);
    // "选中" ticks only the focused row 0. The choose column shows each tick as the text "True" or
    // "False".
    p.command(p.lists.tlReaded, "选中");
    EXPECT_EQ(ticks(), (std::vector<bool> {true, false}));
    EXPECT_EQ(column(p.lists.tlReaded, readlist::kChoose), (std::vector<std::string> {"True", "False"}));
    // Inverting flips every row's tick, so {true, false} becomes {false, true}.
    p.command(p.lists.tlReaded, "全部反选");
    EXPECT_EQ(ticks(), (std::vector<bool> {false, true}));
    EXPECT_EQ(column(p.lists.tlReaded, readlist::kChoose), (std::vector<std::string> {"False", "True"}));
    p.command(p.lists.tlReaded, "全部选中");
    EXPECT_EQ(ticks(), (std::vector<bool> {true, true}));
    EXPECT_EQ(column(p.lists.tlReaded, readlist::kChoose), (std::vector<std::string> {"True", "True"}));
    // A click on a check box and an edit of the size in the view reach the entry.
    const QModelIndex box = p.lists.tlReaded.indexOf(p.lists.tlReaded.childAt(1), readlist::kChoose);
    EXPECT_TRUE(p.lists.tlReaded.setData(box, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(ticks(), (std::vector<bool> {true, false}));
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    const QModelIndex size = p.lists.tlReaded.indexOf(p.lists.tlReaded.childAt(1), readlist::kSize);
    EXPECT_TRUE(p.lists.tlReaded.setData(size, QString::fromUtf8("3 KB"), Qt::EditRole));
    EXPECT_EQ(p.lists.readEntryOf(p.lists.tlReaded.childAt(1))->size, "3 KB");
    EXPECT_EQ(size.data().toString(), "3 KB");

    // Reading acts on the focused row 0 and is recorded in the requests with the entry's reference
    // and size. The size is still "1 KB", because only row 1 was edited.
    p.command(p.lists.tlReaded, "阅读");
    ASSERT_EQ(p.requests.opened.size(), 1u);
    EXPECT_EQ(p.requests.opened[0].reference, "/s/01_a_b.swf");
    EXPECT_EQ(p.requests.opened[0].size, "1 KB");
    EXPECT_TRUE(p.requests.opened[0].showReadPage);
    p.command(p.lists.tlReaded, "模拟考试");
    EXPECT_EQ(p.requests.examined, std::vector<std::string> {"/s/01_a_b.swf"}) << "the paper is asked to be sat";
    // Downloading from the read list queues the focused entry under a file name taken from its
    // reference: "/s/01_a_b.swf" gives "01_a_b.doc", with the folder dropped and the extension
    // replaced.
    p.command(p.lists.tlReaded, "下载");
    EXPECT_EQ(column(p.lists.tlDownLoading, downloading::kFileName), std::vector<std::string> {"01_a_b.doc"});
    EXPECT_EQ(column(p.lists.tlDownLoading, downloading::kName), std::vector<std::string> {"one"});

    // Deleting the whole read list asks first: No keeps both entries, and Yes empties the list.
    p.command(p.lists.tlReaded, "全部删除");
    answerBox(QMessageBox::No);
    EXPECT_EQ(p.lists.tlReaded.childCount(), 2);
    p.command(p.lists.tlReaded, "全部删除");
    answerBox(QMessageBox::Yes);
    EXPECT_EQ(p.lists.tlReaded.childCount(), 0);
}

TEST(DownCenter, AddingAFinishedFileToMyPapersPassesItsNameSizeAndPath)
{
    Page p;
    const std::string path = p.file("02_01_001_002_003_5_x.doc");
    p.lists.addDowned("x", "5 KB", gbk::toPath(path), "t");
    p.focus(p.lists.tlDowned, 0);
    p.command(p.lists.tlDowned, "添加到我的试题");
    // The request carries the row's name and size cells, and the document's path as the GBK string
    // that file() returned.
    EXPECT_EQ(p.requests.myPapers, (std::vector<RecordedRequests::Paper> {{"x", "5 KB", path}}));
}

TEST(DownCenter, DoubleClickPausesAndResumesADownload)
{
    Page p;
    const std::string name = "01_01_001_002_003_300_dbl.doc";
    // The document is served slowly, so the task is still running when the double clicks arrive.
    p.site.site->slow(p.site.putDocument(name, DocumentBytes(300 * 1024)), 100 * 1024);
    p.center.AddDownload(paperAt(p.site, "dbl", 300, name));
    p.focus(p.lists.tlDownLoading, 0);
    QTreeView *view = p.page.listView(p.lists.tlDownLoading);
    // Each double click is emitted as the view's signal on the current row. The status is checked
    // right after, so pausing and resuming take effect before the signal returns.
    emit view->doubleClicked(view->currentIndex());
    const RowHandle row = p.lists.tlDownLoading.childAt(0);
    EXPECT_EQ(p.lists.taskOf(row)->status(), downloads::TaskStatus::Paused);
    EXPECT_EQ(p.lists.tlDownLoading.cell(row, downloading::kStatus), downloads::iconCell(treelist::ListIcon::Paused));
    emit view->doubleClicked(view->currentIndex());
    EXPECT_EQ(p.lists.taskOf(row)->status(), downloads::TaskStatus::Downloading);
    EXPECT_EQ(
        p.lists.tlDownLoading.cell(row, downloading::kStatus), downloads::iconCell(treelist::ListIcon::Downloading));
    // After resuming, the task still finishes and moves to the downloaded list.
    ASSERT_TRUE(WaitUntil([&] { return p.lists.tlDowned.childCount() == 1; }));
}

// A full disk (a partial file that lands on /dev/full): the row reads "下载失败", its progress
// cell tells why, and no empty partial file stays.
TEST(DownCenter, AFullDiskFailsTheTaskAndTheRowSaysWhy)
{
    Page p;
    const std::string name = "01_01_001_002_003_100_full.doc";
    p.site.putDocument(name, DocumentBytes(100 * 1024));
    const QString savePath = gbk::toPath(gbk::fromPath(p.app.path()) + "/doc/" + name);
    // The partial file's path is made a symbolic link to /dev/full, so every write to it fails
    // with a full-disk error while the final path stays free.
    ASSERT_TRUE(QFile::link("/dev/full", partPath(savePath)));
    p.center.AddDownload(paperAt(p.site, "full", 100, name));
    const RowHandle row = p.lists.tlDownLoading.childAt(0);
    // Once the row has no worker the task has stopped, and its status then tells how.
    ASSERT_TRUE(WaitUntil([&] { return !p.center.tasks().workerOf(row); }));
    EXPECT_EQ(p.lists.taskOf(row)->status(), downloads::TaskStatus::Failed);
    EXPECT_EQ(gbk::toQString(p.lists.tlDownLoading.cell(row, downloading::kProgress)), QString::fromUtf8("下载失败"));
    // On failure the symbolic link itself and the partial info file are removed, and no final
    // document is left.
    EXPECT_FALSE(QFileInfo(partPath(savePath)).isSymLink());
    EXPECT_FALSE(QFile::exists(partInfoPath(savePath)));
    EXPECT_FALSE(QFile::exists(savePath));

    // The page is shown at a fixed size so the view lays out its rows and the progress cell has a
    // rectangle to point at.
    p.page.resize(800, 400);
    p.page.show();
    p.page.ShowTaskList(p.lists.tlDownLoading);
    QTreeView *view = p.page.listView(p.lists.tlDownLoading);
    const QPoint cell = view->visualRect(p.lists.tlDownLoading.indexOf(row, downloading::kProgress)).center();
    // A tool tip help event at the cell's centre, with its local and global positions, asks the
    // view for that cell's tool tip. The tip should carry the system's error text.
    QHelpEvent help(QEvent::ToolTip, cell, view->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(view->viewport(), &help);
    EXPECT_TRUE(QToolTip::text().contains("No space left on device")) << QToolTip::text().toStdString();
}

// Dragging a downloading row's bottom edge changes its height, which its list keeps; a press
// beside the edge selects as usual.
TEST(DownCenter, DraggingADownloadingRowsEdgeResizesIt)
{
    Page p;
    const auto task = p.lists.addDownloading("row", "1 KB", "u", "f", "/p");
    const RowHandle row = task->row();
    const RowHandle next = p.lists.addDownloading("next", "1 KB", "u", "g", "/q")->row();
    p.page.resize(800, 400);
    p.page.show();
    p.page.ShowTaskList(p.lists.tlDownLoading);
    QTreeView *view = p.page.listView(p.lists.tlDownLoading);
    // The other row is made current first, so the check after the drag shows that the drag changed
    // nothing.
    view->setCurrentIndex(p.lists.tlDownLoading.indexOf(next));
    const QRect before = view->visualRect(p.lists.tlDownLoading.indexOf(row, 1));
    // The press point is the row's bottom pixel line in column 1, where a press starts a resize
    // instead of a selection.
    const QPoint edge(before.center().x(), before.bottom());

    // The press is on the edge, the move is 25 pixels down, and the release is there, so the row
    // should grow by exactly 25.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(view->viewport(), edge + QPoint(0, 25));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, edge + QPoint(0, 25));

    EXPECT_EQ(view->visualRect(p.lists.tlDownLoading.indexOf(row, 1)).height(), before.height() + 25);
    EXPECT_EQ(task->rowHeight(), std::uint32_t(before.height() + 25));
    EXPECT_EQ(p.lists.tlDownLoading.rowHeight(row), task->rowHeight()) << "the list file keeps it";
    EXPECT_EQ(p.lists.tlDownLoading.rowOf(view->currentIndex()), next) << "the drag selects nothing";

    // A click in the middle of the row, away from the edge, selects it as usual.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, before.center());
    EXPECT_EQ(p.lists.tlDownLoading.rowOf(view->currentIndex()), row);
}

TEST(DownTips, CountsDownAndItsButtonShowsTheDownloadingList)
{
    Page p;
    QWidget owner;
    bool shown = false;
    // The callback records that it ran and shows the downloading list, both in one statement
    // through the comma operator.
    TuFrmDownTips tips([&] { shown = true, p.page.ShowTaskList(p.lists.tlDownLoading); }, &owner);
    // Showing sets the count to 3. The first tick keeps 3, the next three count down to 0, and the
    // fifth tick hides the notice.
    tips.showNotice();
    EXPECT_EQ(tips.btnView()->text(), QString::fromUtf8("请点击此处查看（3）"));
    for (const char *caption :
        {"请点击此处查看（3）", "请点击此处查看（2）", "请点击此处查看（1）", "请点击此处查看（0）"}) {
        tips.countDown();
        EXPECT_EQ(tips.btnView()->text(), QString::fromUtf8(caption));
    }
    EXPECT_TRUE(tips.isVisible());
    tips.countDown();
    EXPECT_FALSE(tips.isVisible());
    tips.showNotice();
    // The button runs the callback and hides the notice, after which the page shows the
    // downloading list.
    tips.btnView()->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(tips.isVisible());
    EXPECT_EQ(p.page.visibleList(), p.page.listView(p.lists.tlDownLoading));
}

TEST(DownSwfTips, ClosesAtTheFirstTickWithAFullBar)
{
    TuFrmDownSwfTips strip;
    strip.pgDownSwf()->setRange(0, 1000);
    strip.pgDownSwf()->setValue(10);
    strip.show();
    // positionTick leaves the strip open while the bar is short of its maximum, here 10 of 1000,
    // and closes it at the first tick once the value reaches 1000.
    strip.positionTick();
    EXPECT_TRUE(strip.isVisible());
    strip.pgDownSwf()->setValue(1000);
    strip.positionTick();
    EXPECT_FALSE(strip.isVisible());
    EXPECT_EQ(strip.size(), QSize(335, 19));
}

} // namespace
