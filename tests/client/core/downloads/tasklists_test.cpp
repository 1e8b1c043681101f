// The five task lists, their files, and the scheduler's moves, on real files in temporary folders.
#include "client/core/downloads/downloadcenter.h"
#include "client/core/downloads/downloadtasks.h"
#include "client/core/downloads/downnames.h"
#include "client/core/downloads/listicons.h"
#include "client/core/downloads/resumable.h"
#include "client/core/downloads/tasklists.h"
#include "client/core/treelistfile.h"
#include "client/platform/presencesocket.h"
#include "common/files.h"
#include "common/gbk.h"
#include "tests/client/core/downloads/downloadtesting.h"
#include "tests/support/presencereceiver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace downloads;
using namespace downloadtesting;
using core::RowHandle;
namespace names = downloads::listfiles;

namespace {

using treelist::ListIcon;

// Turns a UTF-8 literal into the GBK-encoded std::string that grid cells hold, so a test can
// compare a cell with Chinese text byte for byte, as with the name cell checked against g("语文").
std::string g(const char *utf8)
{
    return gbk::fromQString(QString::fromUtf8(utf8));
}

// Gives the QString form of a UTF-8 literal, for the task and list calls that take QString names.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A task made outside the lists, as the recycle bin receives one.
std::shared_ptr<Task> madeTask(const QString &name, const QString &size, const QString &path)
{
    // Id 0 and two empty QStrings; the bin tests read back only the name, size and path given
    // here, through recycledOf's task and file.
    return std::make_shared<Task>(0, name, size, QString(), QString(), path);
}

// Each test gets its own temporary app folder, and the lists keep their files in its data
// subfolder. Members initialise in declaration order: app, then dataDir from app's path, then
// lists with dataDir. The constructor body runs after that and creates the folder before any test
// call writes a list file.
struct ListsEnv {
    QTemporaryDir app;
    QString dataDir = app.path() + "/data/";
    TaskLists lists {dataDir};
    ListsEnv() { QDir(app.path()).mkpath("data"); }

    // A file in the app folder.
    QString file(const std::string &name, bool create = true)
    {
        // The GBK name becomes a filesystem path. With create false the path is only named and
        // nothing is written, which is how the tests build a file that is missing.
        const QString path = app.path() + "/" + gbk::toPath(name);
        if (create)
            files::writeFileAtomically(path, "x");
        return path;
    }
    // Checks for a list file by its GBK name under the data folder, not the app folder.
    bool listFileExists(const std::string &name) const { return QFile::exists(dataDir + gbk::toPath(name)); }
};

// Collects the cells of every top-level row in order, so whole grids can be compared by value with
// EXPECT_EQ.
std::vector<std::vector<std::string>> rowsOf(const core::GridModel &list)
{
    std::vector<std::vector<std::string>> rows;
    for (const RowHandle &row : list.children())
        rows.push_back(list.cells(row));
    return rows;
}

// The rows a list file holds now; nothing when it cannot be read.
std::optional<std::vector<std::vector<std::string>>> rowsInFile(const core::GridModel &like, const QString &path)
{
    // The file is read into a fresh grid with the same columns, so the result reflects only what
    // is on disk. A missing or unreadable file gives nullopt, which never equals a row vector, so
    // a WaitUntil comparison stays false until the file has been written.
    core::GridModel read(like.columns());
    if (!QFile::exists(path) || !core::ReadTreeListFile(read, path).ok())
        return std::nullopt;
    return rowsOf(read);
}

TEST(TaskLists, EveryListFileSurvivesASaveAndALoadWhole)
{
    ListsEnv env;
    TaskLists &l = env.lists;
    // 384 of 1024 bytes after 62 s gives this row both a progress and an elapsed time to carry
    // through the save.
    l.addDownloading(u("二〇〇九年 语文"), "120 KB", "http://h/doc/", "01_a.doc", "/d/01_a.doc")
        ->transferred(384, 1024, std::chrono::seconds(62));
    l.addDowned(u("数学"), "80 KB", "/d/01_b.doc", "2026-12-13 01:02:03");
    const auto binned = madeTask("c", "1 KB", "/d/c.doc");
    binned->transferred(123, 1024, std::chrono::seconds(9));
    // The bin entry records where it came from. After the reload, recycledOf must give back that
    // origin, the file path and the task's name.
    l.recycle(binned, RecycledFrom::Downloading);
    l.AddRead({false, u("英语"), "http://h/doc/", "/s/01_e.swf", "33 KB"});
    // Fills the all-tasks list from the downloading and downloaded lists so that it also has rows
    // to save.
    l.RebuildAllTasks();
    l.SaveTaskLists();
    l.saveList(l.tlDowned, names::DownedList);

    // A second TaskLists on the same data folder can only see what reached disk, so every
    // comparison below checks the files, not shared memory.
    TaskLists loaded(env.dataDir);
    loaded.LoadTaskLists();
    // Each saved grid is paired with its reloaded twin and compared cell by cell, in all five
    // lists.
    for (auto [saved, read] : {std::pair {&l.tlDownLoading, &loaded.tlDownLoading}, {&l.tlDowned, &loaded.tlDowned},
             {&l.tlDownAll, &loaded.tlDownAll}, {&l.tlDel, &loaded.tlDel}, {&l.tlReaded, &loaded.tlReaded}})
        EXPECT_EQ(rowsOf(*saved), rowsOf(*read));
    // Two rows: the downloading task and the downloaded one. The recycled and read entries are not
    // part of the all-tasks list.
    EXPECT_EQ(loaded.tlDownAll.childCount(), 2);
    ASSERT_EQ(loaded.downloading().size(), 1u);
    EXPECT_EQ(loaded.downloading().front()->name(), u("二〇〇九年 语文"));
    ASSERT_EQ(loaded.downed().size(), 1u);
    EXPECT_EQ(loaded.downed().front()->name(), u("数学"));
    EXPECT_EQ(loaded.downed().front()->finishedAt(), "2026-12-13 01:02:03");
    EXPECT_TRUE(loaded.IsDowned(u("数学")));
    EXPECT_TRUE(loaded.IsRead(u("英语")));
    // recycledOf maps a bin row back to the record kept for it. A null result would mean the row
    // came back without its origin, file and task.
    const auto recycled = loaded.recycledOf(loaded.tlDel.childAt(0));
    ASSERT_NE(recycled, nullptr);
    EXPECT_EQ(recycled->from, RecycledFrom::Downloading);
    EXPECT_EQ(recycled->file, "/d/c.doc");
    EXPECT_EQ(recycled->task->name(), "c");
}

TEST(TaskLists, ARejectedFileLeavesOnlyItsOwnListEmpty)
{
    ListsEnv env;
    env.lists.AddRead({false, "r", "u", "p", "s"});
    env.lists.recycle(madeTask("n", "s", "p"), RecycledFrom::Downloading);
    env.lists.SaveTaskLists();
    // The bin's file is overwritten after the save with text that is not a tree-list file, so only
    // that file fails to read on load.
    files::writeFileAtomically(env.dataDir + "delList.dat", "not a tree-list file");

    TaskLists loaded(env.dataDir);
    loaded.LoadTaskLists();
    EXPECT_EQ(loaded.tlDel.childCount(), 0);
    // The read list still loads its one entry, which shows that one bad file does not stop the
    // other lists from loading.
    EXPECT_EQ(loaded.tlReaded.childCount(), 1);
}

TEST(TaskLists, RebuildingAllTasksJoinsDownloadingAndDownloadedRows)
{
    ListsEnv env;
    TaskLists &l = env.lists;
    l.addDownloading("a", "1 KB", "u", "f", "/d/a")->transferred(512, 1024, std::chrono::seconds(5));
    l.addDowned("b", "2 KB", "/d/b", "2026-01-02 03:04:05");
    l.RebuildAllTasks();
    // Rows follow the order of the source lists: downloading tasks first, then downloaded ones.
    // Each all-tasks row maps back to the same Task object.
    EXPECT_EQ(l.allTasksTaskOf(l.tlDownAll.childAt(0)), l.downloading().front());
    EXPECT_EQ(l.allTasksTaskOf(l.tlDownAll.childAt(1)), l.downed().front());
    // 512 of 1024 bytes shows as "50.0%" and 5 s as "00:00:05". The downloaded row shows "100.0%"
    // and puts its finish time in that same column.
    EXPECT_EQ(rowsOf(l.tlDownAll),
        (std::vector<std::vector<std::string>> {
            {iconCell(ListIcon::Downloading), "a", "1 KB", "50.0%", "00:00:05", "/d/a"},
            {iconCell(ListIcon::Finished), "b", "2 KB", "100.0%", "2026-01-02 03:04:05", "/d/b"}}));
    EXPECT_FALSE(l.failedInAllTasks(l.tlDownAll.childAt(0)));
    // The failure shows only after the rebuild. The progress cell then holds kFailedText, and
    // failedInAllTasks marks that row alone.
    l.downloading().front()->failed("404");
    l.RebuildAllTasks();
    EXPECT_EQ(l.tlDownAll.cell(l.tlDownAll.childAt(0), alltasks::kProgress), kFailedText);
    EXPECT_TRUE(l.failedInAllTasks(l.tlDownAll.childAt(0)));
    EXPECT_FALSE(l.failedInAllTasks(l.tlDownAll.childAt(1)));
}

// A downloading row shows its task: the icon of its status, its numbers as text.
TEST(TaskLists, ADownloadingRowShowsItsTask)
{
    using namespace std::chrono_literals;
    ListsEnv env;
    const auto task = env.lists.addDownloading(u("语文"), "120 KB", "http://h/doc/", "01_a.doc", "/d/01_a.doc");
    const std::string &downloadingIcon = iconCell(ListIcon::Downloading), &pausedIcon = iconCell(ListIcon::Paused),
                      &finishedIcon = iconCell(ListIcon::Finished);
    // Each step changes the task and then checks the status icon, progress and elapsed cells.
    // 384/1024 shows "37.5%" and 62 s "00:01:02"; pausing changes only the icon. With a total of
    // 0, progress shows the bytes received, so 1258291 bytes gives "1.2 MB". A failure keeps the
    // downloading icon but shows kFailedText. Finishing at 70 s gives the finished icon,
    // kDoneProgress and "00:01:10".
    const struct {
        const char *what;
        std::function<void()> change;
        std::vector<std::string> shown; // status, progress, elapsed
    } steps[] = {
        {"queued", [] {}, {downloadingIcon, "0%", "00:00:00"}},
        {"a share", [&] { task->transferred(384, 1024, 62s); }, {downloadingIcon, "37.5%", "00:01:02"}},
        {"paused", [&] { task->setPaused(true); }, {pausedIcon, "37.5%", "00:01:02"}},
        {"resumed", [&] { task->setPaused(false); }, {downloadingIcon, "37.5%", "00:01:02"}},
        {"no length announced", [&] { task->transferred(1258291, 0, 63s); }, {downloadingIcon, "1.2 MB", "00:01:03"}},
        {"failed", [&] { task->failed("404"); }, {downloadingIcon, kFailedText, "00:01:03"}},
        {"finished", [&] { task->finished(2048, 70s); }, {finishedIcon, kDoneProgress, "00:01:10"}},
    };
    // The steps run in order on one task, so each one starts from the state the step before it
    // left.
    for (const auto &step : steps) {
        // Failures are tagged with the step's name, because all steps share the same assertions.
        SCOPED_TRACE(step.what);
        step.change();
        // The row's cells are read again after each change, which shows the row follows the task
        // without any call to refresh it.
        const std::vector<std::string> cells = env.lists.tlDownLoading.cells(task->row());
        EXPECT_EQ((std::vector<std::string> {
                      cells[downloading::kStatus], cells[downloading::kProgress], cells[downloading::kElapsed]}),
            step.shown);
    }
    // The name is stored GBK-encoded, so it is compared with g() and not with the UTF-8 literal.
    EXPECT_EQ(env.lists.tlDownLoading.cell(task->row(), downloading::kName), g("语文"));
    EXPECT_EQ(env.lists.tlDownLoading.cell(task->row(), downloading::kSavePath), "/d/01_a.doc");
}

// What each list's delete command puts into the recycle bin.
TEST(TaskLists, RecycleBinRowsFromEachList)
{
    ListsEnv env;
    TaskLists &l = env.lists;
    const auto task = l.addDownloading("a", "1 KB", "u", "f", "/d/a");
    task->transferred(512, 1024, std::chrono::seconds(5));
    const RowHandle loading = task->row();
    l.addDowned("b", "2 KB", "/d/b", "2026-01-02 03:04:05");
    const RowHandle done = l.tlDowned.childAt(0);
    l.RebuildAllTasks();
    const RowHandle all = l.tlDownAll.childAt(1);
    // One row goes to the bin from each list: downloading, downloaded, and the all-tasks row of
    // the downloaded task.
    l.recycleDownloading(loading);
    l.recycleDowned(done);
    l.recycleAllTasks(all);
    const std::string &downloadingIcon = iconCell(ListIcon::Downloading), &finishedIcon = iconCell(ListIcon::Finished);
    // A bin row's columns depend on its source. A downloading row puts elapsed time and progress
    // third and fourth; a downloaded row puts size and finish time there. The sixth cell counts 1,
    // 2, 3 in the order rows entered the bin. The all-tasks row of "b" matches the downloaded one
    // except for that count.
    EXPECT_EQ(rowsOf(l.tlDel),
        (std::vector<std::vector<std::string>> {{downloadingIcon, "a", "00:00:05", "50.0%", "/d/a", "1", "/d/a"},
            {finishedIcon, "b", "2 KB", "2026-01-02 03:04:05", "/d/b", "2", "/d/b"},
            {finishedIcon, "b", "2 KB", "2026-01-02 03:04:05", "/d/b", "3", "/d/b"}}));
    // The bin keeps the downloading Task object itself, not a copy made from its row.
    EXPECT_EQ(l.recycledOf(l.tlDel.childAt(0))->task, task);
    EXPECT_EQ(l.recycledOf(l.tlDel.childAt(0))->from, RecycledFrom::Downloading);
    EXPECT_EQ(l.recycledOf(l.tlDel.childAt(2))->from, RecycledFrom::AllTasks);
}

TEST(TaskLists, DeletingByNameRemovesBothListsRowsWithTheirFilesAndPartialFiles)
{
    ListsEnv env;
    TaskLists &l = env.lists;
    // The downloaded file exists on disk. The downloading task's save path is only named, and just
    // its partial file is written on the next line.
    const QString downedFile = env.file("01_a.doc"), loadingFile = env.file("01_a2.doc", false);
    files::writeFileAtomically(partPath(loadingFile), "half");
    const QString otherFile = env.file("01_b.doc");
    l.addDowned("a", "1 KB", downedFile, "t");
    l.addDowned("b", "1 KB", otherFile, "t");
    // A downloading task with the same name "a", so deleting by name must reach both lists.
    l.addDownloading("a", "1 KB", "u", "01_a2.doc", loadingFile);

    // Removes every row named "a" in the downloaded and downloading lists, together with the
    // downloaded file and the partial file of the unfinished one. The file of "b" stays.
    l.DeleteTaskByName("a");

    EXPECT_EQ(l.tlDowned.childCount(), 1);
    EXPECT_EQ(l.tlDownLoading.childCount(), 0);
    EXPECT_FALSE(l.IsDowned("a"));
    EXPECT_TRUE(l.IsDowned("b"));
    EXPECT_TRUE(l.downloading().empty());
    EXPECT_FALSE(QFile::exists(downedFile));
    EXPECT_FALSE(QFile::exists(partPath(loadingFile)));
    EXPECT_TRUE(QFile::exists(otherFile));
    // Both list files are written by the delete itself, with no exit save.
    EXPECT_TRUE(env.listFileExists(names::DownedList));
    EXPECT_TRUE(env.listFileExists(names::DownloadingList));
}

// A client that dies keeps its tasks: each change of a list reaches its file shortly after,
// with no exit to save it.
TEST(TaskLists, ChangesReachTheListFilesWithoutTheExitSave)
{
    ListsEnv env;
    TaskLists &l = env.lists;
    // Each list gets a task or entry, then a change shown in its row, then loses the row.
    const struct {
        core::GridModel *list;
        const std::string &fileName;
        std::function<RowHandle()> add;
        std::function<void(const RowHandle &)> change;
    } cases[] = {
        {&l.tlDownLoading, names::DownloadingList,
            [&] { return l.addDownloading(u("试题"), "1 KB", "u", "f", "/d/f")->row(); },
            [&](const RowHandle &row) { l.taskOf(row)->transferred(1, 2, std::chrono::seconds(1)); }},
        {&l.tlDel, names::DelList,
            [&] {
                // The bin has no add call of its own, so a task made outside the lists is recycled
                // into it.
                l.recycle(madeTask(u("试题"), "1 KB", "/d/f"), RecycledFrom::Downloaded);
                return l.tlDel.childAt(0);
            },
            // The bin's rows do not change; a change of its grid is written all the same.
            [&](const RowHandle &row) { l.tlDel.setCell(row, recycled::kSize, "2 KB"); }},
        {&l.tlReaded, names::ReadList,
            [&] {
                l.AddRead({false, u("试题"), "u", "/s/f.swf", "1 KB"});
                return l.tlReaded.childAt(0);
            },
            [&](const RowHandle &row) { l.setReadSize(row, "2 KB"); }},
    };
    // Each comparison goes through WaitUntil because the file is written shortly after the change,
    // not during the call.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName);
        // The file name is GBK, so it passes through gbk::toPath before it is joined to the data
        // folder.
        const QString path = env.dataDir + gbk::toPath(c.fileName);
        const RowHandle row = c.add();
        EXPECT_TRUE(WaitUntil([&] { return rowsInFile(*c.list, path) == rowsOf(*c.list); }));
        c.change(row);
        EXPECT_TRUE(WaitUntil([&] { return rowsInFile(*c.list, path) == rowsOf(*c.list); }));
        // The row is removed straight from the grid, not through a TaskLists call. The file must
        // follow that change too.
        c.list->deleteRow(row);
        EXPECT_TRUE(WaitUntil([&] { return rowsInFile(*c.list, path) == rowsOf(*c.list); }));
    }
}

TEST(TaskLists, ReadListAddsANameOnceAndWritesOnlyThen)
{
    ListsEnv env;
    env.lists.AddRead({false, "r", "u", "p", "s"});
    // AddRead's fields fill the row: false shows as "False", then the name, the read and download
    // icons, and the remaining three values in order.
    EXPECT_EQ(rowsOf(env.lists.tlReaded),
        (std::vector<std::vector<std::string>> {
            {"False", "r", iconCell(ListIcon::Read), iconCell(ListIcon::Download), "u", "p", "s"}}));
    // With the file removed, its absence after the second AddRead shows that adding a name already
    // listed writes nothing.
    QFile::remove(env.dataDir + "readList.dat");
    env.lists.AddRead({false, "r", "u2", "p2", "s2"});
    // The duplicate name leaves a single row, even though its other fields differ.
    EXPECT_EQ(env.lists.tlReaded.childCount(), 1);
    EXPECT_FALSE(env.listFileExists(names::ReadList));
    EXPECT_TRUE(env.lists.IsRead("r"));
}

// Prune drops rows whose file is gone; deleting files takes every row and file; neither writes.
TEST(TaskLists, PruningAndDeletingFilesAtExit)
{
    // Each case runs one TaskLists member through a member-function pointer. It names the list the
    // operation works on and whether the row whose file exists survives.
    const struct {
        const char *what;
        void (TaskLists::*operation)();
        bool downedList;
        bool keepsRowWithFile;
    } cases[] = {
        {"prune downloaded", &TaskLists::PruneDowned, true, true},
        {"prune read", &TaskLists::PruneRead, false, true},
        {"delete downloaded files", &TaskLists::DeleteDownedFiles, true, false},
        {"delete read files", &TaskLists::DeleteReadFiles, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ListsEnv env;
        // One file exists on disk and the other is only named, so each operation sees both cases.
        const QString present = env.file("present.doc"), missing = env.file("missing.doc", false);
        core::GridModel &list = c.downedList ? env.lists.tlDowned : env.lists.tlReaded;
        // Each path serves as both the entry's name and its file, so IsDowned and IsRead can be
        // asked by path.
        for (const QString &path : {present, missing}) {
            if (c.downedList)
                env.lists.addDowned(path, "", path, "");
            else
                env.lists.AddRead({false, path, "", path, ""});
        }
        // AddRead has already written the read list. Removing the file lets the check below show
        // that the operation itself wrote no list file.
        QFile::remove(env.dataDir + gbk::toPath(names::ReadList)); // written by AddRead
        (env.lists.*c.operation)();
        // Pruning keeps the one row whose file exists. Deleting files removes both rows.
        EXPECT_EQ(list.childCount(), c.keepsRowWithFile ? 1 : 0);
        EXPECT_EQ(c.downedList ? env.lists.IsDowned(present) : env.lists.IsRead(present), c.keepsRowWithFile);
        EXPECT_FALSE(c.downedList ? env.lists.IsDowned(missing) : env.lists.IsRead(missing));
        // The delete operations also remove the existing file from disk; pruning leaves it in
        // place.
        EXPECT_EQ(QFile::exists(present), c.keepsRowWithFile);
        EXPECT_FALSE(env.listFileExists(c.downedList ? names::DownedList : names::ReadList));
    }
}

// Provides the test download site, a lists object whose data folder is the app folder itself, and
// a DownloadTasks bound to them. sent records each name passed to the callback given to
// DownloadTasks.
struct TasksEnv {
    DownloadSite site;
    QTemporaryDir app;
    QString dataDir = app.path() + "/";
    TaskLists lists {dataDir};
    std::vector<std::string> sent;
    DownloadTasks tasks {
        lists, site.transfers, &site.receiver, [this](const std::string &name) { sent.push_back(name); }};
    // The workers end before the lists they report to.
    ~TasksEnv() { site.transfers.cancelAllAndWait(); }

    RowHandle add(const std::string &name)
    {
        // The shown name is the file name with "paper " in front, which the downloaded-list check
        // relies on. The size cell is always "1 KB" here, whatever the document's real length.
        return tasks.AddDownload(QString::fromStdString(site.docBase()), "paper " + gbk::toQString(name), "1 KB",
            gbk::toQString(name), gbk::toPath(site.saveDir()));
    }
    // Queues a document the site sends in about a second, once its first bytes have arrived.
    RowHandle addUnderWay(const std::string &name, const std::string &bytes)
    {
        site.site->slow(site.putDocument(name, bytes), bytes.size());
        const RowHandle row = add(name);
        // Returns only once the partial file has bytes, so the caller pauses or restarts a worker
        // that has already started writing.
        EXPECT_TRUE(WaitUntil([&] { return partSize(site.savePathOf(name)) > 0; }));
        return row;
    }
};

TEST(DownloadTasks, AFinishedTaskMovesToTheDownloadedListWithItsFinishTime)
{
    TasksEnv env;
    const std::string name = "01_01_001_002_003_120_moved.doc";
    env.site.putDocument(name, DocumentBytes(120 * 1024));
    const RowHandle row = env.add(name);
    // A newly added row shows "1" in its thread-number column.
    EXPECT_EQ(env.lists.tlDownLoading.cell(row, downloading::kThreadNumber), "1");
    const auto task = env.lists.taskOf(row);
    ASSERT_TRUE(WaitUntil([&] { return task->status() == TaskStatus::Finished; }));
    // At Finished the row is still in the downloading list and shows "100.0%". It moves only on
    // the next listenTick.
    EXPECT_EQ(env.lists.tlDownLoading.cell(row, downloading::kProgress), "100.0%");
    EXPECT_TRUE(QFile::exists(env.site.savePathOf(name)));

    // listenTick moves finished tasks into the downloaded list and writes that list. An empty
    // saveFailure means the write succeeded.
    EXPECT_FALSE(env.tasks.listenTick().saveFailure.has_value());

    EXPECT_EQ(env.lists.tlDownLoading.childCount(), 0);
    EXPECT_TRUE(env.lists.downloading().empty());
    ASSERT_EQ(env.lists.tlDowned.childCount(), 1);
    const RowHandle done = env.lists.tlDowned.childAt(0);
    EXPECT_EQ(env.lists.tlDowned.cell(done, downed::kName), "paper " + name);
    EXPECT_EQ(env.lists.tlDowned.cell(done, downed::kPath), env.site.saveDir() + name);
    // The downloaded row is bound to the same Task object that ran the download.
    EXPECT_EQ(env.lists.downedTaskOf(done), task) << "the task itself moved";
    EXPECT_TRUE(task->downloaded());
    EXPECT_EQ(gbk::fromQString(task->finishedAt()), env.lists.tlDowned.cell(done, downed::kFinished));
    // The finish time is kept as YYYY-MM-DD HH:MM:SS in both the task and the cell.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(QString::fromStdString(env.lists.tlDowned.cell(done, downed::kFinished)))
                    .hasMatch());
    // The downloaded list's file exists right after the tick. The downloading list's file is
    // written later, so the next check waits for it.
    EXPECT_TRUE(QFile::exists(env.dataDir + "downedlist.dat"));
    const QString downloadingFile = env.dataDir + "downloadingList.dat";
    EXPECT_TRUE(WaitUntil([&] {
        return rowsInFile(env.lists.tlDownLoading, downloadingFile) == rowsOf(env.lists.tlDownLoading);
    })) << "the moved row leaves the downloading list's file too";
}

TEST(DownloadTasks, DoubleClickPausesAndResumesOnlyTheRowsOwnLiveWorker)
{
    TasksEnv env;
    const std::string name = "01_01_001_002_003_400_toggle.doc";
    env.site.site->slow(env.site.putDocument(name, DocumentBytes(400 * 1024)), 200 * 1024);
    const RowHandle row = env.add(name);
    // A task of the same paper without a worker, as an earlier run leaves it.
    const auto earlier = env.lists.addDownloading("old", "1 KB", QString::fromStdString(env.site.docBase()),
        QString::fromStdString(name), env.site.savePathOf(name));

    env.tasks.TogglePause(row);
    EXPECT_TRUE(env.tasks.workerOf(row)->isPaused());
    EXPECT_EQ(env.lists.taskOf(row)->status(), TaskStatus::Paused);
    EXPECT_EQ(env.lists.tlDownLoading.cell(row, downloading::kStatus), iconCell(ListIcon::Paused));
    // Toggling a row that has no worker does nothing: it gets no worker and keeps its status and
    // icon.
    env.tasks.TogglePause(earlier->row());
    EXPECT_EQ(env.tasks.workerOf(earlier->row()), nullptr);
    EXPECT_EQ(earlier->status(), TaskStatus::Downloading);
    EXPECT_EQ(env.lists.tlDownLoading.cell(earlier->row(), downloading::kStatus), iconCell(ListIcon::Downloading));

    env.tasks.TogglePause(row);
    EXPECT_FALSE(env.tasks.workerOf(row)->isPaused());
    EXPECT_EQ(env.lists.taskOf(row)->status(), TaskStatus::Downloading);
    EXPECT_EQ(env.lists.tlDownLoading.cell(row, downloading::kStatus), iconCell(ListIcon::Downloading));
    ASSERT_TRUE(WaitUntil([&] { return env.lists.taskOf(row)->status() == TaskStatus::Finished; }));
    // Once finished, a toggle leaves both the status and the finished icon unchanged.
    env.tasks.TogglePause(row);
    EXPECT_EQ(env.lists.taskOf(row)->status(), TaskStatus::Finished);
    EXPECT_EQ(env.lists.tlDownLoading.cell(row, downloading::kStatus), iconCell(ListIcon::Finished));
}

// A paper queued twice, and "开始下载" on its running and its paused row: one worker writes the
// partial file, the file under the save name is whole whenever it exists, both rows end done
// and the document is fetched and announced once.
TEST(DownloadTasks, OneWorkerWritesASavePath)
{
    TasksEnv env;
    const std::string name = "01_01_001_002_003_800_twice.doc";
    const std::string bytes = DocumentBytes(800 * 1024);
    const RowHandle first = env.addUnderWay(name, bytes);
    const auto worker = env.tasks.workerOf(first);
    // The row is paused and then restarted. RestartTask must resume the worker that exists, not
    // start a new one.
    env.tasks.TogglePause(first);
    env.tasks.RestartTask(first);
    EXPECT_EQ(env.tasks.workerOf(first), worker) << "the paused worker is resumed, no second one started";
    EXPECT_FALSE(worker->isPaused());
    EXPECT_EQ(env.lists.tlDownLoading.cell(first, downloading::kStatus), iconCell(ListIcon::Downloading));
    // A restart of a row that is already running starts nothing either; the single request counted
    // below shows this.
    env.tasks.RestartTask(first);
    const RowHandle second = env.add(name);

    // At every poll the file under the save name, if it exists, must equal the whole document. A
    // worker writing straight into that name would fail this check.
    bool alwaysWhole = true;
    const auto bothDone = [&] {
        if (const auto saved = files::readFile(env.site.savePathOf(name)))
            alwaysWhole = alwaysWhole && *saved == bytes;
        return env.lists.taskOf(first)->status() == TaskStatus::Finished
            && env.lists.taskOf(second)->status() == TaskStatus::Finished;
    };
    ASSERT_TRUE(WaitUntil(bothDone));
    // Waits until the transfer runner is idle, so no worker writes after the checks below.
    env.site.transfers.waitForIdle();
    EXPECT_TRUE(alwaysWhole);
    EXPECT_TRUE(files::readFile(env.site.savePathOf(name)) == bytes);
    for (const RowHandle &row : {first, second}) {
        EXPECT_EQ(env.lists.tlDownLoading.cell(row, downloading::kStatus), iconCell(ListIcon::Finished));
        EXPECT_EQ(env.lists.tlDownLoading.cell(row, downloading::kProgress), kDoneProgress);
    }
    // The second row finishes without a second fetch, and the callback reports the document once.
    EXPECT_EQ(env.site.site->requestCount("/doc/" + name), 1u);
    EXPECT_EQ(env.sent, std::vector<std::string> {name});
}

// Deleting one of a paper's two rows keeps the partial file that the other row's worker writes.
TEST(DownloadTasks, DeletingOneOfAPapersTwoRowsKeepsTheOthersPartialFile)
{
    TasksEnv env;
    const std::string name = "01_01_001_002_003_600_shared.doc";
    const std::string bytes = DocumentBytes(600 * 1024);
    const RowHandle running = env.addUnderWay(name, bytes);
    // A second row for the paper, with the same save path and no worker, as an earlier run leaves
    // it.
    const RowHandle earlier = env.lists
                                  .addDownloading("paper", "1 KB", QString::fromStdString(env.site.docBase()),
                                      QString::fromStdString(name), env.site.savePathOf(name))
                                  ->row();

    // Deleting the row without a worker must leave the partial file, because the running row's
    // worker is still writing it.
    env.lists.DeleteRowAndSave(env.lists.tlDownLoading, earlier, names::DownloadingList);

    // Once the transfer ends, workerOf stops returning a worker for that row.
    ASSERT_TRUE(WaitUntil([&] { return !env.tasks.workerOf(running); }));
    EXPECT_EQ(env.lists.taskOf(running)->status(), TaskStatus::Finished);
    EXPECT_TRUE(files::readFile(env.site.savePathOf(name)) == bytes);
}

// The client ends during a transfer; after a restart the row comes back from its file and
// "开始下载" continues the partial file.
TEST(DownloadTasks, APausedTaskContinuesAfterARestart)
{
    TasksEnv env;
    const std::string name = "01_01_001_002_003_700_restart.doc";
    const std::string bytes = DocumentBytes(700 * 1024);
    const std::string path = env.site.putDocument(name, bytes);
    // The site stops after 300 KB, so the transfer fails with that much kept in the partial file.
    env.site.site->cutShort(path, 300 * 1024);
    const RowHandle row = env.add(name);
    ASSERT_TRUE(WaitUntil([&] { return env.lists.taskOf(row)->status() == TaskStatus::Failed; }));
    env.lists.SaveTaskLists();
    // Clears the fault and the request log, so the first request recorded is the one made after
    // the restart.
    env.site.site->clearFault(path);
    env.site.site->clearRequests();

    // New lists and tasks on the same data folder act as the client started again; no announcement
    // callback is given.
    TaskLists lists(env.dataDir);
    lists.LoadTaskLists();
    DownloadTasks tasks(lists, env.site.transfers, &env.site.receiver, nullptr);
    ASSERT_EQ(lists.tlDownLoading.childCount(), 1);
    const RowHandle again = lists.tlDownLoading.childAt(0);
    ASSERT_NE(lists.taskOf(again), nullptr);
    EXPECT_EQ(lists.taskOf(again)->status(), TaskStatus::Failed) << "the reader takes the status from the row";
    EXPECT_EQ(gbk::toQString(lists.tlDownLoading.cell(again, downloading::kProgress)), QString::fromUtf8("下载失败"));
    // The row is marked paused before RestartTask, and the restart then shows it as downloading.
    lists.tlDownLoading.setCell(again, downloading::kStatus, iconCell(ListIcon::Paused));
    tasks.RestartTask(again);
    EXPECT_EQ(lists.tlDownLoading.cell(again, downloading::kStatus), iconCell(ListIcon::Downloading));
    ASSERT_TRUE(WaitUntil([&] { return lists.taskOf(again)->status() == TaskStatus::Finished; }));
    EXPECT_EQ(lists.tlDownLoading.cell(again, downloading::kProgress), "100.0%");
    EXPECT_TRUE(files::readFile(env.site.savePathOf(name)) == bytes);
    // 300 × 1024 = 307200, so the continued request asks only for the bytes after those already in
    // the partial file.
    EXPECT_EQ(env.site.site->requests().at(0).range, "bytes=307200-");
}

TEST(DownloadTasks, DeletingAPausedTaskDeletesItsPartialFile)
{
    TasksEnv env;
    const std::string name = "01_01_001_002_003_400_deleted.doc";
    env.site.site->slow(env.site.putDocument(name, DocumentBytes(400 * 1024)), 100 * 1024);
    const RowHandle row = env.add(name);
    ASSERT_TRUE(WaitUntil([&] { return partSize(env.site.savePathOf(name)) > 0; }));
    env.tasks.TogglePause(row);
    // The worker is kept before the row is deleted, because afterwards the row can no longer be
    // used to find it.
    const auto worker = env.tasks.workerOf(row);

    // The row goes to the bin and then leaves the downloading list. The paused worker's partial
    // file must go, and no file may appear under the save name.
    env.lists.recycleDownloading(row);
    env.lists.DeleteRowAndSave(env.lists.tlDownLoading, row, names::DownloadingList);

    ASSERT_TRUE(WaitUntil([&] { return !worker->isRunning(); }));
    EXPECT_FALSE(QFile::exists(partPath(env.site.savePathOf(name))));
    EXPECT_FALSE(QFile::exists(env.site.savePathOf(name)));
    EXPECT_EQ(env.lists.tlDel.childCount(), 1);
}

// The client quits with one task running and one paused: both workers end, their partial files
// stay for a later continuation, and the lists saved afterwards hold both rows.
TEST(DownloadTasks, QuittingWithTransfersInFlightEndsTheWorkersAndKeepsTheirParts)
{
    TasksEnv env;
    std::vector<RowHandle> rows;
    for (const char *name : {"01_01_001_002_003_500_run.doc", "01_01_001_002_003_500_held.doc"}) {
        env.site.site->slow(env.site.putDocument(name, DocumentBytes(500 * 1024)), 100 * 1024);
        rows.push_back(env.add(name));
    }
    // Both transfers must have written bytes before one is paused, so each has a partial file at
    // quit.
    ASSERT_TRUE(WaitUntil([&] {
        return partSize(env.site.savePathOf("01_01_001_002_003_500_run.doc")) > 0
            && partSize(env.site.savePathOf("01_01_001_002_003_500_held.doc")) > 0;
    }));
    env.tasks.TogglePause(rows[1]);
    const auto running = env.tasks.workerOf(rows[0]), paused = env.tasks.workerOf(rows[1]);

    // Cancels every transfer and waits for it, as happens at quit.
    env.site.transfers.cancelAllAndWait();

    EXPECT_FALSE(running->isRunning());
    EXPECT_FALSE(paused->isRunning());
    // The lists are saved after the workers have ended, and reloading must give the same two rows.
    env.lists.SaveTaskLists();
    TaskLists loaded(env.dataDir);
    loaded.LoadTaskLists();
    EXPECT_EQ(rowsOf(loaded.tlDownLoading), rowsOf(env.lists.tlDownLoading));
    EXPECT_EQ(loaded.tlDownLoading.childCount(), 2);
    // Each partial file keeps its bytes for a later continuation, and neither document appears
    // under its save name.
    for (const char *name : {"01_01_001_002_003_500_run.doc", "01_01_001_002_003_500_held.doc"}) {
        EXPECT_GT(partSize(env.site.savePathOf(name)), 0) << name;
        EXPECT_FALSE(QFile::exists(env.site.savePathOf(name))) << name;
    }
}

TEST(DownloadTasks, DownloadedDatagramReachesTheStatisticsPortWithTheFullName)
{
    // The receiver listens on a local port and the presence socket sends to that port.
    PresenceReceiver receiver;
    platform::PresenceSocket socket(receiver.port());
    socket.setPresenceAddress("127.0.0.1 ");
    TasksEnv env;
    // A second DownloadTasks on the same lists, whose callback sends a downloaded datagram for
    // each name it is given.
    DownloadTasks tasks(env.lists, env.site.transfers, &env.site.receiver,
        [&socket](const std::string &name) { socket.SendDownloaded(name); });
    // A GBK name with non-ASCII text, so the datagram must carry its bytes whole, not cut or
    // re-encoded.
    const std::string name = g("01_01_001_002_003_120_2009年 语文.doc");
    env.site.putDocument(name, DocumentBytes(5000));
    const RowHandle row = tasks.AddDownload(
        QString::fromStdString(env.site.docBase()), "n", "5 KB", gbk::toQString(name), gbk::toPath(env.site.saveDir()));
    ASSERT_TRUE(WaitUntil([&] { return env.lists.taskOf(row)->status() == TaskStatus::Finished; }));

    const auto datagram = receiver.next();
    ASSERT_TRUE(datagram.has_value());
    EXPECT_EQ(datagram->type, presence::DatagramType::Downloaded);
    EXPECT_EQ(datagram->name, name);
}

} // namespace

// A paused transfer gives up its place on the transfer runner: a task queued behind as many
// paused ones as run at once is still fetched.
TEST(DownloadTasks, PausedTasksLeaveTheirPlacesToTheNextTask)
{
    TasksEnv env;
    // Pauses as many transfers as can run at once, each one after it has started writing.
    for (int i = 0; i < downloads::DownloadCenter::kSimultaneousDownloads; ++i) {
        const RowHandle row =
            env.addUnderWay("01_01_001_002_003_400_held" + std::to_string(i) + ".doc", DocumentBytes(400 * 1024));
        env.tasks.TogglePause(row);
    }
    const std::string name = "01_01_001_002_003_001_next.doc";
    env.site.putDocument(name, DocumentBytes(1000));
    // The extra task still finishes, which it could not do if paused transfers kept their places.
    const RowHandle next = env.add(name);
    EXPECT_TRUE(WaitUntil([&] { return env.lists.taskOf(next)->status() == TaskStatus::Finished; }));
}
