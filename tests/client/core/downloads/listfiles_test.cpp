// The five list files as the client has always written them load and are written back byte for
// byte: the icons of every status, GBK names and "下载失败", a custom row height, ticks.
#include "client/core/downloads/tasklists.h"
#include "client/core/global.h"
#include "client/gui/pages/downloads/downicons.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <tuple>

#include <gtest/gtest.h>

using namespace downloads;
namespace names = core::listfiles;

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

        TaskLists lists(dataDir, gui::makeListIcons());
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

// The reader is the one place that learns a task's status from its row: the progress text and
// the status icon.
TEST(ListFiles, TheDownloadingListGivesEachTaskItsStatus)
{
    using namespace std::chrono_literals;
    TaskLists lists(QString(PEMRA_LIST_FIXTURES) + "/full/", gui::makeListIcons());
    lists.LoadTaskLists();
    std::vector<std::tuple<std::string, TaskStatus, std::chrono::milliseconds>> read;
    for (const auto &task : lists.downloading())
        read.emplace_back(gbk::toQString(task->name()).toStdString(), task->status(), task->elapsed());
    const std::vector<std::tuple<std::string, TaskStatus, std::chrono::milliseconds>> expected {
        {"二〇〇九年 语文 期中", TaskStatus::Downloading, 62s}, {"数学 月考", TaskStatus::Paused, 9s},
        {"英语 期末", TaskStatus::Failed, 0s}, {"物理", TaskStatus::Finished, 4s},
        {"化学", TaskStatus::Downloading, 2s}, {"生物", TaskStatus::Downloading, 0s}};
    EXPECT_EQ(read, expected);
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

} // namespace
