#include "client/core/downloads/tasklists.h"

#include "client/core/downloads/downnames.h"
#include "client/core/downloads/resumable.h"
#include "client/core/global.h"
#include "client/core/treelistfile.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace downloads {

namespace {

using core::GridModel;
using core::GridUpdate;
using core::RowHandle;
namespace names = core::listfiles;

void deleteFile(const std::string &path)
{
    QFile::remove(gbk::toPath(path));
}

bool fileExists(const std::string &path)
{
    return !path.empty() && QFile::exists(gbk::toPath(path));
}

// "hh:mm:ss" as the elapsed-time cell writes it; nothing for another text.
std::chrono::milliseconds elapsedRead(const std::string &text)
{
    int hours = 0, minutes = 0, seconds = 0;
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d", &hours, &minutes, &seconds) != 3)
        return {};
    return std::chrono::hours(hours) + std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
}

bool hasName(const GridModel &list, int column, const std::string &name)
{
    for (const RowHandle &row : list.children()) {
        if (list.cell(row, column) == name)
            return true;
    }
    return false;
}

} // namespace

std::string finishTimeText()
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString();
}

TaskLists::TaskLists(QString dataDir, ListIcons icons)
    : m_dataDir(std::move(dataDir))
    , m_icons(std::move(icons))
{
    const auto caption = [](GridModel &list, std::initializer_list<const char *> captions) {
        int column = 0;
        for (const char *text : captions)
            list.setColumnCaption(column++, gbk::fromQString(QString::fromUtf8(text)));
    };
    caption(tlDownLoading, {"状态", "试题名称", "大小", "进度", "所用时间", "URL", "完整文件名", "保存路径", "线程号"});
    caption(tlDowned, {"状态", "试题名称", "大小", "完成时间", "文件保存路径"});
    caption(tlDownAll, {"状态", "试题名称", "大小", "进度", "所用时间", "文件保存路径"});
    caption(tlDel, {"状态", "试题名称", "大小", "完成时间", "文件保存路径", "来源于", "完成文件名称"});
    caption(tlReaded, {"选择", "试题名称", "阅读", "下载", "Doc文件URL", "文件保存文件夹", "大小"});
    tlReaded.setColumnKind(readlist::kChoose, GridModel::ColumnKind::CheckBox);
    tlReaded.setColumnEditable(readlist::kSize, true); // with the check box, all the user may change
    for (GridModel *list : {&tlDownLoading, &tlDowned, &tlDownAll, &tlDel})
        list->setColumnKind(0, GridModel::ColumnKind::Icon);
    tlReaded.setColumnKind(readlist::kRead, GridModel::ColumnKind::Icon);
    tlReaded.setColumnKind(readlist::kDownload, GridModel::ColumnKind::Icon);

    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelay);
    QObject::connect(&m_saveTimer, &QTimer::timeout, &m_saveTimer, [this] { saveChanged(); });
    // The all-tasks list is left out: it is rebuilt from the downloading and downloaded lists
    // every two seconds, and would be written as often.
    saveWhenChanged(tlDownLoading, names::DownloadingList);
    saveWhenChanged(tlDel, names::DelList);
    saveWhenChanged(tlReaded, names::ReadList);
    QObject::connect(&tlDownLoading, &GridModel::rowsRemoved, &m_saveTimer, [this] { forgetRemovedTasks(); });
    QObject::connect(&tlDownLoading, &GridModel::modelReset, &m_saveTimer, [this] { forgetRemovedTasks(); });
}

TaskLists::~TaskLists()
{
    for (const auto &task : m_downloading)
        task->m_lists = nullptr;
}

std::shared_ptr<Task> TaskLists::taskOf(const RowHandle &row) const
{
    for (const auto &task : m_downloading) {
        if (task->m_row == row)
            return task;
    }
    return nullptr;
}

std::shared_ptr<Task> TaskLists::addDownloading(
    std::string name, std::string size, std::string url, std::string fileName, std::string savePath)
{
    auto task = std::make_shared<Task>(
        ++m_lastTaskId, std::move(name), std::move(size), std::move(url), std::move(fileName), std::move(savePath));
    GridUpdate update(tlDownLoading);
    task->m_row = tlDownLoading.appendRow({iconOf(task->status()), task->name(), task->size(), "0%",
        elapsedText(task->elapsed()), task->url(), task->fileName(), task->savePath(), ""});
    task->m_lists = this;
    m_downloading.push_back(task);
    return task;
}

const std::string &TaskLists::iconOf(TaskStatus status) const
{
    switch (status) {
    case TaskStatus::Paused:
        return m_icons.paused;
    case TaskStatus::Finished:
        return m_icons.finished;
    case TaskStatus::Downloading:
    case TaskStatus::Failed: // the row keeps the icon it had while under way
        break;
    }
    return m_icons.downloading;
}

void TaskLists::show(const Task &task, Task::Change change, std::size_t workerNumber)
{
    const RowHandle &row = task.row();
    GridUpdate update(tlDownLoading);
    switch (change) {
    case Task::Change::Status:
        tlDownLoading.setCell(row, downloading::kStatus, iconOf(task.status()));
        break;
    case Task::Change::Transfer:
        tlDownLoading.setCell(row, downloading::kProgress, progressText(task.bytesDone(), task.bytesTotal()));
        tlDownLoading.setCell(row, downloading::kElapsed, elapsedText(task.elapsed()));
        break;
    case Task::Change::Finished:
        tlDownLoading.setCell(row, downloading::kStatus, iconOf(task.status()));
        tlDownLoading.setCell(row, downloading::kProgress, kDoneProgress);
        tlDownLoading.setCell(row, downloading::kElapsed, elapsedText(task.elapsed()));
        break;
    case Task::Change::Failed:
        tlDownLoading.setCell(row, downloading::kProgress, kFailedText);
        if (m_taskFailed)
            m_taskFailed(task);
        break;
    case Task::Change::Worker:
        tlDownLoading.setCell(row, downloading::kThreadNumber, std::to_string(workerNumber));
        break;
    case Task::Change::RowHeight:
        tlDownLoading.setRowHeight(row, task.rowHeight());
        break;
    }
}

// The status follows from the progress text and the status icon the list file keeps; the
// numbers of an earlier run's transfer are not kept, only what its row showed.
void TaskLists::readDownloadingTasks()
{
    for (const auto &task : m_downloading)
        task->m_lists = nullptr;
    m_downloading.clear();
    for (const RowHandle &row : tlDownLoading.children()) {
        const std::vector<std::string> cells = tlDownLoading.cells(row);
        auto task = std::make_shared<Task>(++m_lastTaskId, cells[downloading::kName], cells[downloading::kSize],
            cells[downloading::kUrl], cells[downloading::kFileName], cells[downloading::kSavePath]);
        const std::string &progress = cells[downloading::kProgress];
        if (progress == kFailedText)
            task->m_status = TaskStatus::Failed;
        else if (progress == kDoneProgress)
            task->m_status = TaskStatus::Finished;
        else if (cells[downloading::kStatus] == m_icons.paused)
            task->m_status = TaskStatus::Paused;
        task->m_elapsed = elapsedRead(cells[downloading::kElapsed]);
        task->m_rowHeight = tlDownLoading.rowHeight(row);
        task->m_row = row;
        task->m_lists = this;
        m_downloading.push_back(std::move(task));
    }
}

bool TaskLists::failedInAllTasks(const RowHandle &row) const
{
    return std::find(m_failedInAllTasks.begin(), m_failedInAllTasks.end(), row) != m_failedInAllTasks.end();
}

void TaskLists::forgetRemovedTasks()
{
    std::erase_if(m_downloading, [](const std::shared_ptr<Task> &task) {
        if (task->m_row.exists())
            return false;
        task->m_lists = nullptr;
        return true;
    });
}

// The timer is not restarted by later changes, so a list that keeps changing (a transfer's
// progress) is still written every kSaveDelay.
void TaskLists::saveWhenChanged(GridModel &list, const std::string &fileName)
{
    const auto changed = [this, &list, fileName] {
        m_changed.emplace(&list, fileName);
        if (!m_saveTimer.isActive())
            m_saveTimer.start();
    };
    QObject::connect(&list, &GridModel::rowsInserted, &m_saveTimer, changed);
    QObject::connect(&list, &GridModel::rowsRemoved, &m_saveTimer, changed);
    QObject::connect(&list, &GridModel::dataChanged, &m_saveTimer, changed);
    QObject::connect(&list, &GridModel::modelReset, &m_saveTimer, changed);
}

// A file that cannot be written stays marked and is tried again at the list's next change.
void TaskLists::saveChanged()
{
    std::string failure;
    for (auto it = m_changed.begin(); it != m_changed.end();) {
        try {
            saveList(*it->first, it->second);
            it = m_changed.erase(it);
        } catch (const files::FileError &error) {
            failure = error.what();
            ++it;
        }
    }
    // Noted before it is told: the report may run the event loop, and with it the next save.
    const bool news = !failure.empty() && failure != m_lastFailure;
    m_lastFailure = failure;
    if (news && m_saveFailed)
        m_saveFailed(failure);
}

QString TaskLists::listPath(const std::string &fileName) const
{
    return m_dataDir + gbk::toPath(fileName);
}

void TaskLists::LoadTaskLists()
{
    const std::pair<GridModel *, const std::string *> lists[] = {
        {&tlDowned, &names::DownedList},
        {&tlDownLoading, &names::DownloadingList},
        {&tlDownAll, &names::DownAllList},
        {&tlDel, &names::DelList},
        {&tlReaded, &names::ReadList},
    };
    for (const auto &[list, fileName] : lists) {
        if (QFile::exists(listPath(*fileName)))
            core::ReadTreeListFile(*list, listPath(*fileName));
    }
    readDownloadingTasks();
    // Until the list is rebuilt from the tasks, its rows are those of its file.
    m_failedInAllTasks.clear();
    for (const RowHandle &row : tlDownAll.children()) {
        if (tlDownAll.cell(row, alltasks::kProgress) == kFailedText)
            m_failedInAllTasks.push_back(row);
    }
    // What was just read needs no writing back.
    m_changed.clear();
    m_saveTimer.stop();
}

void TaskLists::SaveTaskLists()
{
    m_changed.clear();
    m_saveTimer.stop();
    saveList(tlDownLoading, names::DownloadingList);
    saveList(tlDownAll, names::DownAllList);
    saveList(tlDel, names::DelList);
    saveList(tlReaded, names::ReadList);
}

void TaskLists::saveList(const GridModel &list, const std::string &fileName) const
{
    core::WriteTreeListFile(list, listPath(fileName));
}

void TaskLists::AddDowned(const std::string &name, const std::string &size, const std::string &path)
{
    AddDowned({Finished {name, size, path}});
}

void TaskLists::AddDowned(const std::vector<Finished> &finished)
{
    {
        GridUpdate update(tlDowned);
        const std::string now = finishTimeText();
        for (const Finished &task : finished)
            tlDowned.appendRow({m_icons.finished, task.name, task.size, now, task.path});
    }
    saveList(tlDowned, names::DownedList);
    RebuildAllTasks();
}

void TaskLists::RebuildAllTasks()
{
    GridUpdate update(tlDownAll);
    tlDownAll.clear();
    m_failedInAllTasks.clear();
    for (const RowHandle &row : tlDownLoading.children()) {
        const RowHandle shown = tlDownAll.appendRow({m_icons.downloading, tlDownLoading.cell(row, downloading::kName),
            tlDownLoading.cell(row, downloading::kSize), tlDownLoading.cell(row, downloading::kProgress),
            tlDownLoading.cell(row, downloading::kElapsed), tlDownLoading.cell(row, downloading::kSavePath)});
        if (const auto task = taskOf(row); task && task->status() == TaskStatus::Failed)
            m_failedInAllTasks.push_back(shown);
    }
    for (const RowHandle &row : tlDowned.children()) {
        tlDownAll.appendRow({m_icons.finished, tlDowned.cell(row, downed::kName), tlDowned.cell(row, downed::kSize),
            kDoneProgress, tlDowned.cell(row, downed::kFinished), tlDowned.cell(row, downed::kPath)});
    }
}

void TaskLists::AddToRecycleBin(const std::string &name, const std::string &icon, const std::string &finish,
    const std::string &path, const std::string &size, const std::string &source, const std::string &file)
{
    GridUpdate update(tlDel);
    tlDel.appendRow({icon, name, size, finish, path, source, file});
}

// A downloading row keeps its elapsed time in the size column and its progress in the
// finish-time column of the bin.
void TaskLists::recycleDownloading(const RowHandle &row)
{
    const GridModel &list = tlDownLoading;
    AddToRecycleBin(list.cell(row, downloading::kName), m_icons.downloading, list.cell(row, downloading::kProgress),
        list.cell(row, downloading::kSavePath), list.cell(row, downloading::kElapsed), "1",
        list.cell(row, downloading::kSavePath));
}

void TaskLists::recycleDowned(const RowHandle &row)
{
    const GridModel &list = tlDowned;
    AddToRecycleBin(list.cell(row, downed::kName), m_icons.finished, list.cell(row, downed::kFinished),
        list.cell(row, downed::kPath), list.cell(row, downed::kSize), "2", list.cell(row, downed::kPath));
}

void TaskLists::recycleAllTasks(const RowHandle &row)
{
    const GridModel &list = tlDownAll;
    AddToRecycleBin(list.cell(row, alltasks::kName), m_icons.finished, list.cell(row, alltasks::kElapsed),
        list.cell(row, alltasks::kPath), list.cell(row, alltasks::kSize), "3", list.cell(row, alltasks::kPath));
}

void TaskLists::removeRows(
    GridModel &list, int pathColumn, bool deleteFiles, const std::function<bool(const RowHandle &)> &matches)
{
    GridUpdate update(list);
    const std::vector<RowHandle> rows = list.children();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!matches(*it))
            continue;
        if (&list == &tlDownLoading)
            forgetDownloadingRow(*it);
        if (deleteFiles)
            deleteFile(list.cell(*it, pathColumn));
        list.deleteRow(*it);
    }
}

void TaskLists::DeleteTaskByName(const std::string &name)
{
    DeleteDownedByName(name);
    removeRows(tlDownLoading, downloading::kSavePath, true, [&](const RowHandle &row) {
        const auto task = taskOf(row);
        return task && task->name() == name;
    });
    saveList(tlDownLoading, names::DownloadingList);
}

void TaskLists::DeleteDownedByName(const std::string &name)
{
    removeRows(
        tlDowned, downed::kPath, true, [&](const RowHandle &row) { return tlDowned.cell(row, downed::kName) == name; });
    saveList(tlDowned, names::DownedList);
}

bool TaskLists::IsDowned(const std::string &name) const
{
    return hasName(tlDowned, downed::kName, name);
}

bool TaskLists::IsRead(const std::string &name) const
{
    return hasName(tlReaded, readlist::kName, name);
}

void TaskLists::AddRead(
    const std::string &name, const std::string &docUrl, const std::string &path, const std::string &size)
{
    if (IsRead(name))
        return;
    {
        GridUpdate update(tlReaded);
        tlReaded.appendRow({"False", name, m_icons.read, m_icons.download, docUrl, path, size});
    }
    saveList(tlReaded, names::ReadList);
}

void TaskLists::DeleteRowAndSave(GridModel &list, const RowHandle &row, const std::string &fileName)
{
    if (&list == &tlDownLoading)
        forgetDownloadingRow(row);
    list.deleteRow(row);
    saveList(list, fileName);
}

void TaskLists::ClearListAndSave(GridModel &list, const std::string &fileName)
{
    removeRows(list, 0, false, [](const RowHandle &) { return true; });
    saveList(list, fileName);
}

void TaskLists::PruneDowned()
{
    removeRows(tlDowned, downed::kPath, false,
        [&](const RowHandle &row) { return !fileExists(tlDowned.cell(row, downed::kPath)); });
}

void TaskLists::PruneRead()
{
    removeRows(tlReaded, readlist::kPath, false,
        [&](const RowHandle &row) { return !fileExists(tlReaded.cell(row, readlist::kPath)); });
}

void TaskLists::DeleteDownedFiles()
{
    removeRows(tlDowned, downed::kPath, true, [](const RowHandle &) { return true; });
}

void TaskLists::DeleteReadFiles()
{
    removeRows(tlReaded, readlist::kPath, true, [](const RowHandle &) { return true; });
}

// A paper queued twice has one partial file for both rows: it goes with the last of them.
void TaskLists::forgetDownloadingRow(const RowHandle &row)
{
    const auto task = taskOf(row);
    if (!task || (m_stillFetched && m_stillFetched(row)))
        return;
    for (const auto &other : m_downloading) {
        if (other != task && other->savePath() == task->savePath())
            return;
    }
    removePartFiles(gbk::toPath(task->savePath()));
}

} // namespace downloads
