// The five list files as the client has always written them load and are written back byte for
// byte: the icons of every status, GBK names and "下载失败", a custom row height, ticks. Every
// build writes the icons of the fixed table and reads the status from the picture an icon shows,
// so a list written by one build, or drawn by another painter, reads the same in every other.
#include "client/core/downloads/listicons.h"
#include "client/core/downloads/tasklists.h"
#include "client/core/iconcell.h"
#include "client/core/treelistfile.h"
#include "client/gui/pages/downloads/downicons.h"
#include "client/gui/theme/artwork.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <tuple>

#include <gtest/gtest.h>

using namespace downloads;
using treelist::ListIcon;
namespace names = downloads::listfiles;

namespace {

const std::string *const kListFiles[] = {
    &names::DownloadingList, &names::DownedList, &names::DownAllList, &names::DelList, &names::ReadList};

// Files written by the client before its tasks were objects, one set with rows and one of lists
// that never had any.
TEST(ListFiles, AreWrittenBackByteForByte)
{
    for (const char *set : {"full", "empty"}) {
        SCOPED_TRACE(set);
        const QString fixtures = QString(PEMRA_LIST_FIXTURES) + "/" + set + "/";
        QTemporaryDir app;
        const QString dataDir = app.path() + "/";
        for (const std::string *name : kListFiles)
            ASSERT_TRUE(QFile::copy(fixtures + QString::fromStdString(*name), dataDir + QString::fromStdString(*name)));

        TaskLists lists(dataDir);
        lists.LoadTaskLists();
        for (const std::string *name : kListFiles)
            QFile::remove(dataDir + QString::fromStdString(*name));
        lists.SaveTaskLists();
        lists.saveList(lists.tlDowned, names::DownedList);

        for (const std::string *name : kListFiles) {
            SCOPED_TRACE(*name);
            const auto written = files::readFile(dataDir + QString::fromStdString(*name));
            ASSERT_TRUE(written.has_value());
            EXPECT_TRUE(written == files::readFile(fixtures + QString::fromStdString(*name)));
        }
    }
}

std::vector<std::tuple<std::string, TaskStatus, std::chrono::milliseconds>> statusesOf(const TaskLists &lists)
{
    std::vector<std::tuple<std::string, TaskStatus, std::chrono::milliseconds>> read;
    for (const auto &task : lists.downloading())
        read.emplace_back(task->name().toStdString(), task->status(), task->elapsed());
    return read;
}

const std::vector<std::tuple<std::string, TaskStatus, std::chrono::milliseconds>> kFixtureStatuses {
    {"二〇〇九年 语文 期中", TaskStatus::Downloading, std::chrono::seconds(62)},
    {"数学 月考", TaskStatus::Paused, std::chrono::seconds(9)}, {"英语 期末", TaskStatus::Failed, {}},
    {"物理", TaskStatus::Finished, std::chrono::seconds(4)}, {"化学", TaskStatus::Downloading, std::chrono::seconds(2)},
    {"生物", TaskStatus::Downloading, {}}};

// The pictures this build's painter draws for each icon, in ICO form as a build that wrote its
// own drawing into the list files would have written them.
std::string drawnHere(ListIcon icon)
{
    switch (icon) {
    case ListIcon::Downloading:
        return core::IconToString(gui::downManagerIcon(gui::DownIcon::Downloading));
    case ListIcon::Paused:
        return core::IconToString(gui::downManagerIcon(gui::DownIcon::Paused));
    case ListIcon::Finished:
        return core::IconToString(gui::downManagerIcon(gui::DownIcon::Finished));
    case ListIcon::Read:
        return core::IconToString(gui::art::smallIcon(gui::art::SmallIcon::Read).toImage());
    case ListIcon::Download:
        break;
    }
    return core::IconToString(gui::art::smallIcon(gui::art::SmallIcon::Download).toImage());
}

// The reader is the one place that learns a task's status from its row: the progress text and
// the status icon.
TEST(ListFiles, TheDownloadingListGivesEachTaskItsStatus)
{
    TaskLists lists(QString(PEMRA_LIST_FIXTURES) + "/full/");
    lists.LoadTaskLists();
    EXPECT_EQ(statusesOf(lists), kFixtureStatuses);
    for (const auto &task : lists.downloading()) {
        EXPECT_EQ(lists.taskOf(task->row()), task);
        EXPECT_EQ(task->worker(), nullptr);
        EXPECT_EQ(
            task->rowHeight(), task->status() == TaskStatus::Paused ? std::optional<std::uint32_t>(45) : std::nullopt);
    }

    // The all-tasks list as its file holds it, then rebuilt from the tasks.
    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "rebuilt" : "as read");
        if (rebuilt)
            lists.RebuildAllTasks();
        std::vector<std::string> failed;
        for (const core::RowHandle &row : lists.tlDownAll.children()) {
            if (lists.failedInAllTasks(row))
                failed.push_back(gbk::toQString(lists.tlDownAll.cell(row, alltasks::kName)).toStdString());
        }
        EXPECT_EQ(failed, std::vector<std::string> {"英语 期末"});
    }
}

// An icon is known by its picture, not its bytes: this build's drawing of each icon, the same
// picture at another size (as another program's icon file may hold it) and the fixed bytes read
// as that icon; no other picture, and no bytes that are no icon, read as any.
TEST(ListFiles, IconsAreKnownByTheirPictures)
{
    for (const ListIcon icon : treelist::kListIcons) {
        SCOPED_TRACE(int(icon));
        EXPECT_EQ(iconShown(iconCell(icon)), icon);
        EXPECT_EQ(iconShown(drawnHere(icon)), icon);
        const QImage larger =
            core::iconFromString(iconCell(icon)).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_EQ(iconShown(core::IconToString(larger)), icon);
    }
    for (const gui::DownIcon other : {gui::DownIcon::Failed, gui::DownIcon::RecycleBin, gui::DownIcon::Best}) {
        SCOPED_TRACE(int(other));
        EXPECT_EQ(iconShown(core::IconToString(gui::downManagerIcon(other))), std::nullopt);
    }
    EXPECT_EQ(iconShown(core::IconToString(gui::art::smallIcon(gui::art::SmallIcon::Answer).toImage())), std::nullopt);
    EXPECT_EQ(iconShown("paused"), std::nullopt);
    EXPECT_EQ(iconShown(""), std::nullopt);
}

// The downloading list of the fixtures with every status icon as this build's painter draws it:
// each task keeps its status, the paused one stays paused.
TEST(ListFiles, ADownloadingListWithAnotherBuildsIconsGivesTheSameStatuses)
{
    core::GridModel rows(downloading::kColumns);
    const QString fixture = QString(PEMRA_LIST_FIXTURES) + "/full/" + QString::fromStdString(names::DownloadingList);
    ASSERT_TRUE(core::ReadTreeListFile(rows, fixture).ok());
    for (const core::RowHandle &row : rows.children()) {
        const std::optional<ListIcon> icon = iconShown(rows.cell(row, downloading::kStatus));
        ASSERT_TRUE(icon.has_value());
        rows.setCell(row, downloading::kStatus, drawnHere(*icon));
    }
    QTemporaryDir app;
    const QString dataDir = app.path() + "/";
    core::WriteTreeListFile(rows, dataDir + QString::fromStdString(names::DownloadingList));

    TaskLists lists(dataDir);
    lists.LoadTaskLists();
    EXPECT_EQ(statusesOf(lists), kFixtureStatuses);
}

// The reader makes the objects of the other four lists too: the downloaded tasks, the tasks of
// the all-tasks list, the bin's tasks with the list each came from, the read entries with their
// ticks. The all-tasks list rebuilt from the tasks shows the texts its file held.
TEST(ListFiles, EveryListGivesItsObjects)
{
    const auto u = [](const char *utf8) { return QString::fromUtf8(utf8); };
    const QString doc = u("/home/学生/佩姆/doc/");
    TaskLists lists(QString(PEMRA_LIST_FIXTURES) + "/full/");
    lists.LoadTaskLists();

    std::vector<std::tuple<QString, QString, QString, QString>> downed;
    for (const auto &task : lists.downed()) {
        EXPECT_TRUE(task->downloaded());
        EXPECT_EQ(task->status(), TaskStatus::Finished);
        downed.emplace_back(task->name(), task->size(), task->finishedAt(), task->savePath());
    }
    EXPECT_EQ(downed,
        (std::vector<std::tuple<QString, QString, QString, QString>> {
            {u("历史"), "45 KB", "2026-12-14 05:55:04", doc + u("01_07_007_历史.doc")},
            {u("地理"), "51 KB", "2026-12-14 05:55:04", doc + u("01_08_008_地理.doc")}}));
    EXPECT_TRUE(lists.IsDowned(u("地理")));
    EXPECT_FALSE(lists.IsDowned(u("物理")));

    std::vector<std::pair<QString, bool>> allTasks;
    for (const core::RowHandle &row : lists.tlDownAll.children()) {
        const auto task = lists.allTasksTaskOf(row);
        ASSERT_NE(task, nullptr);
        allTasks.emplace_back(task->name(), task->downloaded());
    }
    EXPECT_EQ(allTasks,
        (std::vector<std::pair<QString, bool>> {{u("二〇〇九年 语文 期中"), false}, {u("数学 月考"), false},
            {u("英语 期末"), false}, {u("物理"), false}, {u("化学"), false}, {u("生物"), false}, {u("历史"), true},
            {u("地理"), true}}));

    std::vector<std::tuple<QString, RecycledFrom, QString>> binned;
    for (const core::RowHandle &row : lists.tlDel.children()) {
        const auto recycled = lists.recycledOf(row);
        ASSERT_NE(recycled, nullptr);
        binned.emplace_back(recycled->task->name(), recycled->from, recycled->file);
    }
    EXPECT_EQ(binned,
        (std::vector<std::tuple<QString, RecycledFrom, QString>> {
            {u("数学 月考"), RecycledFrom::Downloading, doc + u("01_02_002_数学.doc")},
            {u("历史"), RecycledFrom::Downloaded, doc + u("01_07_007_历史.doc")},
            {u("数学 月考"), RecycledFrom::AllTasks, doc + u("01_02_002_数学.doc")}}));

    std::vector<std::tuple<bool, QString, QString>> read;
    for (const core::RowHandle &row : lists.tlReaded.children()) {
        const auto entry = lists.readEntryOf(row);
        ASSERT_NE(entry, nullptr);
        read.emplace_back(entry->ticked, entry->name, entry->size);
        EXPECT_EQ(entry->docUrl, "http://127.0.0.1:8080/doc/");
    }
    EXPECT_EQ(read,
        (std::vector<std::tuple<bool, QString, QString>> {{false, u("政治"), "33 KB"}, {true, u("音乐"), "12 KB"}}));
    EXPECT_TRUE(lists.IsRead(u("音乐")));

    // Icons and texts alike: the icons are the fixed table's, as the file holds them.
    const auto rows = [&lists] {
        std::vector<std::vector<std::string>> cells;
        for (const core::RowHandle &row : lists.tlDownAll.children())
            cells.push_back(lists.tlDownAll.cells(row));
        return cells;
    };
    const auto asRead = rows();
    lists.RebuildAllTasks();
    EXPECT_EQ(rows(), asRead);
}

} // namespace
