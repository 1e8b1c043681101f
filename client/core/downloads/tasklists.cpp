/*
 * Keeps five grids (downloading, downloaded, all tasks, recycle bin, read) and, beside each, the
 * objects its rows show, matched by row handle. LoadTaskLists reads the list files into the grids,
 * and the read* methods then build tasks and entries from the rows. After that, rows change
 * through Task's setters, which call show(), or through the add, recycle and remove methods, which
 * keep rows and vectors in step; forgetRemoved drops entries whose row is gone. Changes to the
 * downloading, recycle-bin and read grids mark them for a delayed write by a single-shot timer,
 * while the other grids are written by explicit saveList calls.
 */
#include "client/core/downloads/tasklists.h"

#include "client/core/downloads/downnames.h"
#include "client/core/downloads/listicons.h"
#include "client/core/downloads/resumable.h"
#include "client/core/treelistfile.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace downloads {

namespace {

using core::GridModel;
using core::GridUpdate;
using core::RowHandle;
using treelist::ListIcon;
namespace names = listfiles;

// Cells are GBK, as the list files hold them.
std::string cellText(const QString &text)
{
    // Cells hold GBK bytes, so a grid's rows can be written to its file as they stand; fieldText
    // converts them back.
    return gbk::fromQString(text);
}

QString fieldText(const std::string &cell)
{
    return gbk::toQString(cell);
}

bool fileExists(const QString &path)
{
    // An empty path counts as missing, so a row with no file is pruned without asking the file
    // system.
    return !path.isEmpty() && QFile::exists(path);
}

// "hh:mm:ss" as the elapsed-time cell writes it; nothing for another text.
std::chrono::milliseconds elapsedRead(const std::string &text)
{
    // Each field takes at most two digits: "01:02:03" gives 1 h + 2 min + 3 s = 3723000 ms. A text
    // that does not yield three numbers gives zero.
    int hours = 0, minutes = 0, seconds = 0;
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d", &hours, &minutes, &seconds) != 3)
        return {};
    return std::chrono::hours(hours) + std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
}

// Whether a text is an elapsed time as the elapsed-time cell writes it, "hh:mm:ss".
bool isElapsedText(const std::string &text)
{
    // Needs a length of 8, colons at positions 2 and 5, and nothing but digits and colons.
    // "12:34:56" passes; a "yyyy-MM-dd hh:mm:ss" finish time fails on its length.
    static const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return text.size() == 8 && text[2] == ':' && text[5] == ':'
        && std::all_of(text.begin(), text.end(), [](char c) { return c == ':' || digit(c); });
}

// The texts a task's progress and elapsed time show.
std::string progressCell(const Task &task)
{
    // The cell follows the kind of the last report, not the status. A failed task shows
    // kFailedText until a new worker's transferred() sets it back to Transfer.
    switch (task.progressShown()) {
    case ProgressShown::Transfer:
        return progressText(task.bytesDone(), task.bytesTotal());
    case ProgressShown::Finished:
        return kDoneProgress;
    case ProgressShown::Failed:
        return kFailedText;
    case ProgressShown::Earlier:
        break;
    }
    // With no report this run, a task read from a list file shows the text its row had, and a task
    // added this run shows "0%".
    return task.earlierProgress() ? cellText(*task.earlierProgress()) : std::string("0%");
}

std::string elapsedCell(const Task &task)
{
    // The earlier run's text is shown until transferred() or finished() resets it; after that,
    // this run's elapsed time is formatted.
    return task.earlierElapsed() ? cellText(*task.earlierElapsed()) : elapsedText(task.elapsed());
}

} // namespace

QString finishTimeText()
{
    // Local time, in the format the finish-time column of the downloaded list keeps.
    return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
}

ReadListModel::ReadListModel(TaskLists &lists)
    : core::GridModel(readlist::kColumns)
    , m_lists(lists)
{
}

bool ReadListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const RowHandle row = rowOf(index);
    // An edit of a read-entry row goes into its ReadEntry first, so the entry and the row stay in
    // step; showRead then writes the cell back. Rows without an entry are left to the grid.
    if (!m_lists.readEntryOf(row))
        return core::GridModel::setData(index, value, role);
    if (index.column() == readlist::kChoose && role == Qt::CheckStateRole) {
        // The check state arrives as an int; any value other than Qt::Checked, PartiallyChecked
        // included, clears the tick.
        m_lists.setReadTicked(row, value.toInt() == Qt::Checked);
        return true;
    }
    if (index.column() == readlist::kSize && (role == Qt::EditRole || role == Qt::DisplayRole)) {
        m_lists.setReadSize(row, value.toString());
        return true;
    }
    return core::GridModel::setData(index, value, role);
}

TaskLists::TaskLists(QString dataDir)
    : m_dataDir(std::move(dataDir))
{
    // Captions are given as UTF-8 literals and stored as GBK, as the cells are.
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
    // Column 0 of the four task grids holds a status icon.
    for (GridModel *list : {&tlDownLoading, &tlDowned, &tlDownAll, &tlDel})
        list->setColumnKind(0, GridModel::ColumnKind::Icon);
    tlReaded.setColumnKind(readlist::kRead, GridModel::ColumnKind::Icon);
    tlReaded.setColumnKind(readlist::kDownload, GridModel::ColumnKind::Icon);

    // Because the timer is single-shot and only started when idle, changes made within kSaveDelay
    // are gathered into one write per list.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelay);
    // Using m_saveTimer as the context object ties each lambda's connection to the timer's life.
    QObject::connect(&m_saveTimer, &QTimer::timeout, &m_saveTimer, [this] { saveChanged(); });
    // The all-tasks list is left out: it is rebuilt from the downloading and downloaded lists
    // every two seconds, and would be written as often.
    saveWhenChanged(tlDownLoading, names::DownloadingList);
    saveWhenChanged(tlDel, names::DelList);
    saveWhenChanged(tlReaded, names::ReadList);
    // All five grids, the all-tasks one included, drop their vector entries when rows are removed
    // or the model is reset, so a lookup by row never returns an item whose row is gone.
    for (GridModel *list : {&tlDownLoading, &tlDowned, &tlDownAll, &tlDel, static_cast<GridModel *>(&tlReaded)}) {
        QObject::connect(list, &GridModel::rowsRemoved, &m_saveTimer, [this, list] { forgetRemoved(*list); });
        QObject::connect(list, &GridModel::modelReset, &m_saveTimer, [this, list] { forgetRemoved(*list); });
    }
}

TaskLists::~TaskLists()
{
    // Tasks can outlive the lists through other shared pointers; clearing m_lists keeps their
    // later changes from reaching a destroyed object.
    for (const auto &task : m_downloading)
        task->m_lists = nullptr;
}

// A linear search by row handle. It returns nullptr when the row shows no item of this vector, for
// example a row of another grid.
template <typename T> std::shared_ptr<T> TaskLists::itemOf(const std::vector<Shown<T>> &shown, const RowHandle &row)
{
    for (const Shown<T> &one : shown) {
        if (one.row == row)
            return one.item;
    }
    return nullptr;
}

std::shared_ptr<Task> TaskLists::taskOf(const RowHandle &row) const
{
    // m_downloading keeps each row inside its task rather than in Shown pairs, so it is searched
    // on its own.
    for (const auto &task : m_downloading) {
        if (task->m_row == row)
            return task;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Task>> TaskLists::downed() const
{
    std::vector<std::shared_ptr<Task>> tasks;
    tasks.reserve(m_downed.size());
    for (const Shown<Task> &shown : m_downed)
        tasks.push_back(shown.item);
    return tasks;
}

std::shared_ptr<Task> TaskLists::downedTaskOf(const RowHandle &row) const
{
    return itemOf(m_downed, row);
}

std::shared_ptr<Task> TaskLists::allTasksTaskOf(const RowHandle &row) const
{
    return itemOf(m_allTasks, row);
}

std::shared_ptr<const Recycled> TaskLists::recycledOf(const RowHandle &row) const
{
    return itemOf(m_recycled, row);
}

std::shared_ptr<const ReadEntry> TaskLists::readEntryOf(const RowHandle &row) const
{
    return itemOf(m_read, row);
}

std::shared_ptr<Task> TaskLists::addDownloading(
    QString name, QString size, QString url, QString fileName, QString savePath)
{
    // Ids come from one counter shared by all the lists, so any task read from a file or added
    // later gets an id not used before in this run.
    auto task = std::make_shared<Task>(
        ++m_lastTaskId, std::move(name), std::move(size), std::move(url), std::move(fileName), std::move(savePath));
    GridUpdate update(tlDownLoading);
    // The row is built from the new task's defaults (Downloading, "0%", zero elapsed time).
    // m_lists is set afterwards, so only the later setters reach show().
    task->m_row = tlDownLoading.appendRow(downloadingCells(*task));
    task->m_lists = this;
    m_downloading.push_back(task);
    return task;
}

const std::string &TaskLists::iconOf(TaskStatus status) const
{
    switch (status) {
    case TaskStatus::Paused:
        return iconCell(ListIcon::Paused);
    case TaskStatus::Finished:
        return iconCell(ListIcon::Finished);
    case TaskStatus::Downloading:
    case TaskStatus::Failed: // the row keeps the icon it had while under way
        break;
    }
    return iconCell(ListIcon::Downloading);
}

std::vector<std::string> TaskLists::downloadingCells(const Task &task) const
{
    // The thread-number cell starts empty; the Worker change in show() fills it.
    return {iconOf(task.status()), cellText(task.name()), cellText(task.size()), progressCell(task), elapsedCell(task),
        cellText(task.url()), cellText(task.fileName()), cellText(task.savePath()), ""};
}

std::vector<std::string> TaskLists::downedCells(const Task &task) const
{
    return {iconCell(ListIcon::Finished), cellText(task.name()), cellText(task.size()), cellText(task.finishedAt()),
        cellText(task.savePath())};
}

// A downloading task shows what its downloading row shows, whatever its status; a downloaded
// one its finish time where the other shows its elapsed time.
std::vector<std::string> TaskLists::allTasksCells(const Task &task) const
{
    if (task.downloaded()) {
        return {iconCell(ListIcon::Finished), cellText(task.name()), cellText(task.size()), kDoneProgress,
            cellText(task.finishedAt()), cellText(task.savePath())};
    }
    return {iconCell(ListIcon::Downloading), cellText(task.name()), cellText(task.size()), progressCell(task),
        elapsedCell(task), cellText(task.savePath())};
}

// A downloading task keeps its elapsed time in the size column and its progress in the
// finish-time column of the bin; a task from the all-tasks list what that list showed there.
std::vector<std::string> TaskLists::recycledCells(const Recycled &recycled) const
{
    const Task &task = *recycled.task;
    // The source written is the enum's value, 1 to 3, which readRecycled maps back.
    const std::string source = std::to_string(int(recycled.from));
    switch (recycled.from) {
    case RecycledFrom::Downloading:
        return {iconCell(ListIcon::Downloading), cellText(task.name()), elapsedCell(task), progressCell(task),
            cellText(task.savePath()), source, cellText(recycled.file)};
    case RecycledFrom::AllTasks:
        // The finish-time column takes whatever the all-tasks row showed in its time column: an
        // elapsed time for a task still downloading, a finish time for a downloaded one.
        return {iconCell(ListIcon::Finished), cellText(task.name()), cellText(task.size()),
            allTasksCells(task)[alltasks::kElapsed], cellText(task.savePath()), source, cellText(recycled.file)};
    case RecycledFrom::Downloaded:
        break;
    }
    return {iconCell(ListIcon::Finished), cellText(task.name()), cellText(task.size()), cellText(task.finishedAt()),
        cellText(task.savePath()), source, cellText(recycled.file)};
}

std::vector<std::string> TaskLists::readCells(const ReadEntry &entry) const
{
    // The tick is written as the text "True" or "False"; readEntries compares against "True".
    return {entry.ticked ? "True" : "False", cellText(entry.name), iconCell(ListIcon::Read),
        iconCell(ListIcon::Download), cellText(entry.docUrl), cellText(entry.path), cellText(entry.size)};
}

void TaskLists::show(const Task &task, Task::Change change, std::size_t workerNumber)
{
    const RowHandle &row = task.row();
    // Only the downloading grid is touched. m_lists, which leads here, is set only for tasks in
    // m_downloading; the all-tasks grid shows the change once RebuildAllTasks runs.
    GridUpdate update(tlDownLoading);
    switch (change) {
    case Task::Change::Status:
        // For a Failed status, iconOf returns the downloading icon.
        tlDownLoading.setCell(row, downloading::kStatus, iconOf(task.status()));
        break;
    case Task::Change::Transfer:
        tlDownLoading.setCell(row, downloading::kProgress, progressCell(task));
        tlDownLoading.setCell(row, downloading::kElapsed, elapsedCell(task));
        break;
    case Task::Change::Finished:
        tlDownLoading.setCell(row, downloading::kStatus, iconOf(task.status()));
        tlDownLoading.setCell(row, downloading::kProgress, progressCell(task));
        tlDownLoading.setCell(row, downloading::kElapsed, elapsedCell(task));
        break;
    case Task::Change::Failed:
        // The status icon is left as it was. The m_taskFailed callback, when set, runs after the
        // progress cell shows the failure text.
        tlDownLoading.setCell(row, downloading::kProgress, progressCell(task));
        if (m_taskFailed)
            m_taskFailed(task);
        break;
    case Task::Change::Worker:
        // workerNumber counts the workers started in this run, so the third start shows 3.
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
    // Reloading replaces the tasks. The old ones are detached first, so their setters no longer
    // write into rows that were read again.
    for (const auto &task : m_downloading)
        task->m_lists = nullptr;
    m_downloading.clear();
    for (const RowHandle &row : tlDownLoading.children()) {
        const std::vector<std::string> cells = tlDownLoading.cells(row);
        auto task = std::make_shared<Task>(++m_lastTaskId, fieldText(cells[downloading::kName]),
            fieldText(cells[downloading::kSize]), fieldText(cells[downloading::kUrl]),
            fieldText(cells[downloading::kFileName]), fieldText(cells[downloading::kSavePath]));
        const std::string &progress = cells[downloading::kProgress];
        // Failure and finish are read from the progress text and a pause from the icon; any other
        // row stays Downloading.
        if (progress == kFailedText)
            task->m_status = TaskStatus::Failed;
        else if (progress == kDoneProgress)
            task->m_status = TaskStatus::Finished;
        else if (iconShown(cells[downloading::kStatus]) == ListIcon::Paused)
            task->m_status = TaskStatus::Paused;
        // m_progressShown stays Earlier, so the row keeps these texts until a worker reports.
        task->m_earlierProgress = fieldText(progress);
        // The parsed time is kept as elapsed(), while the cell shows the earlier text; a cell that
        // does not parse gives zero.
        task->m_elapsed = elapsedRead(cells[downloading::kElapsed]);
        task->m_earlierElapsed = fieldText(cells[downloading::kElapsed]);
        task->m_rowHeight = tlDownLoading.rowHeight(row);
        task->m_row = row;
        task->m_lists = this;
        m_downloading.push_back(std::move(task));
    }
}

void TaskLists::readDownedTasks()
{
    m_downed.clear();
    for (const RowHandle &row : tlDowned.children()) {
        const std::vector<std::string> cells = tlDowned.cells(row);
        // The downloaded list keeps no URL or file name, so these tasks get empty ones and an
        // empty address().
        auto task = std::make_shared<Task>(++m_lastTaskId, fieldText(cells[downed::kName]),
            fieldText(cells[downed::kSize]), QString(), QString(), fieldText(cells[downed::kPath]));
        task->m_status = TaskStatus::Finished;
        // Marking them Finished and downloaded makes allTasksCells show the done progress and the
        // finish time.
        task->m_progressShown = ProgressShown::Finished;
        task->m_downloaded = true;
        task->m_finishedAt = fieldText(cells[downed::kFinished]);
        m_downed.push_back({std::move(task), row});
    }
}

// Until the list is rebuilt from the tasks, its rows are those of its file: a row whose time
// column holds an elapsed time ("hh:mm:ss") shows a downloading task, one with a finish time a
// downloaded one. The icons are not asked: another painter draws them with other bytes.
void TaskLists::readAllTasks()
{
    m_allTasks.clear();
    for (const RowHandle &row : tlDownAll.children()) {
        const std::vector<std::string> cells = tlDownAll.cells(row);
        auto task = std::make_shared<Task>(++m_lastTaskId, fieldText(cells[alltasks::kName]),
            fieldText(cells[alltasks::kSize]), QString(), QString(), fieldText(cells[alltasks::kPath]));
        const std::string &progress = cells[alltasks::kProgress];
        task->m_earlierProgress = fieldText(progress);
        if (progress == kFailedText)
            task->m_status = TaskStatus::Failed;
        else if (progress == kDoneProgress)
            task->m_status = TaskStatus::Finished;
        // A time column that is not "hh:mm:ss" is taken as a finish time, so the row counts as
        // downloaded, an empty cell included.
        if (isElapsedText(cells[alltasks::kElapsed])) {
            task->m_elapsed = elapsedRead(cells[alltasks::kElapsed]);
            task->m_earlierElapsed = fieldText(cells[alltasks::kElapsed]);
        } else {
            task->m_downloaded = true;
            task->m_finishedAt = fieldText(cells[alltasks::kElapsed]);
        }
        m_allTasks.push_back({std::move(task), row});
    }
}

void TaskLists::readRecycled()
{
    m_recycled.clear();
    for (const RowHandle &row : tlDel.children()) {
        const std::vector<std::string> cells = tlDel.cells(row);
        auto recycled = std::make_shared<Recycled>();
        const std::string &source = cells[recycled::kSource];
        // Any source text other than "1" or "3", an empty cell included, is read as the downloaded
        // list.
        recycled->from = source == "1" ? RecycledFrom::Downloading
            : source == "3"            ? RecycledFrom::AllTasks
                                       : RecycledFrom::Downloaded;
        recycled->file = fieldText(cells[recycled::kFile]);
        const bool wasDownloading = recycled->from == RecycledFrom::Downloading;
        auto task = std::make_shared<Task>(++m_lastTaskId, fieldText(cells[recycled::kName]),
            wasDownloading ? QString() : fieldText(cells[recycled::kSize]), QString(), QString(),
            fieldText(cells[recycled::kPath]));
        // A task from the downloading list had its elapsed time written in the size column and its
        // progress in the finish-time column (see recycledCells), so both are read back from there
        // and it gets no size.
        if (wasDownloading) {
            task->m_elapsed = elapsedRead(cells[recycled::kSize]);
            task->m_earlierElapsed = fieldText(cells[recycled::kSize]);
            task->m_earlierProgress = fieldText(cells[recycled::kFinished]);
        } else {
            task->m_status = TaskStatus::Finished;
            task->m_finishedAt = fieldText(cells[recycled::kFinished]);
        }
        recycled->task = std::move(task);
        m_recycled.push_back({std::move(recycled), row});
    }
}

void TaskLists::readEntries()
{
    m_read.clear();
    for (const RowHandle &row : tlReaded.children()) {
        const std::vector<std::string> cells = tlReaded.cells(row);
        auto entry = std::make_shared<ReadEntry>();
        // Any text other than "True" reads as unticked.
        entry->ticked = cells[readlist::kChoose] == "True";
        entry->name = fieldText(cells[readlist::kName]);
        entry->docUrl = fieldText(cells[readlist::kDocUrl]);
        entry->path = fieldText(cells[readlist::kPath]);
        entry->size = fieldText(cells[readlist::kSize]);
        m_read.push_back({std::move(entry), row});
    }
}

bool TaskLists::failedInAllTasks(const RowHandle &row) const
{
    // After a rebuild, rows of live tasks answer with their current status; rows read from the
    // file answer with the status taken from their progress text.
    const auto task = allTasksTaskOf(row);
    return task && task->status() == TaskStatus::Failed;
}

void TaskLists::forgetRemoved(const GridModel &list)
{
    // Entries are matched by whether their row still exists, so one handler serves both a single
    // removal and a full reset.
    const auto gone = [](const auto &shown) { return !shown.row.exists(); };
    if (&list == &tlDownLoading) {
        // Downloading tasks whose row is gone are detached, so their later reports no longer reach
        // show().
        std::erase_if(m_downloading, [](const std::shared_ptr<Task> &task) {
            if (task->m_row.exists())
                return false;
            task->m_lists = nullptr;
            return true;
        });
    } else if (&list == &tlDowned) {
        std::erase_if(m_downed, gone);
    } else if (&list == &tlDownAll) {
        std::erase_if(m_allTasks, gone);
    } else if (&list == &tlDel) {
        std::erase_if(m_recycled, gone);
    } else {
        // Any other grid is taken as the read list; the constructor connects only these five.
        std::erase_if(m_read, gone);
    }
}

// The timer is not restarted by later changes, so a list that keeps changing (a transfer's
// progress) is still written every kSaveDelay.
void TaskLists::saveWhenChanged(GridModel &list, const std::string &fileName)
{
    // The file name is captured by value because the parameter is a reference. A list already
    // marked keeps its one entry.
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
    // Each marked list is tried in turn. One whose write throws FileError stays in m_changed, and
    // the message of the last such failure is the one reported.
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
    // m_dataDir is joined without a separator, so it has to end with one; the file name is
    // converted from GBK by gbk::toPath.
    return m_dataDir + gbk::toPath(fileName);
}

void TaskLists::LoadTaskLists()
{
    using core::KeptFile;
    // Each list file is read into its grid first; the read* calls then build the objects from
    // those rows.
    const std::tuple<GridModel *, const std::string *, KeptFile> lists[] = {
        {&tlDowned, &names::DownedList, KeptFile::DownedList},
        {&tlDownLoading, &names::DownloadingList, KeptFile::DownloadingList},
        {&tlDownAll, &names::DownAllList, KeptFile::AllTasksList},
        {&tlDel, &names::DelList, KeptFile::RecycleBin},
        {&tlReaded, &names::ReadList, KeptFile::ReadList},
    };
    for (const auto &[list, fileName, kept] : lists)
        core::readKeptTreeListFile(*list, listPath(*fileName), kept);
    // Ids increase across the lists in the order of these calls.
    readDownloadingTasks();
    readDownedTasks();
    readAllTasks();
    readRecycled();
    readEntries();
    // What was just read needs no writing back.
    m_changed.clear();
    m_saveTimer.stop();
}

void TaskLists::SaveTaskLists()
{
    // Pending marks are dropped because each list saved here is written at once. The downloaded
    // list is not among them; AddDowned and DeleteDownedByName write it.
    m_changed.clear();
    m_saveTimer.stop();
    saveList(tlDownLoading, names::DownloadingList);
    saveList(tlDownAll, names::DownAllList);
    saveList(tlDel, names::DelList);
    saveList(tlReaded, names::ReadList);
}

void TaskLists::saveList(const GridModel &list, const std::string &fileName) const
{
    const QString path = listPath(fileName);
    // When core::SetAsideFiles refuses the path, nothing is written and no error is raised.
    if (core::SetAsideFiles::instance().mayWrite(path))
        core::WriteTreeListFile(list, path);
}

std::shared_ptr<Task> TaskLists::addDowned(QString name, QString size, QString savePath, QString finishedAt)
{
    // Unlike AddDowned, this neither writes the list file nor rebuilds the all-tasks list.
    auto task = std::make_shared<Task>(
        ++m_lastTaskId, std::move(name), std::move(size), QString(), QString(), std::move(savePath));
    task->m_status = TaskStatus::Finished;
    task->m_progressShown = ProgressShown::Finished;
    task->m_downloaded = true;
    task->m_finishedAt = std::move(finishedAt);
    GridUpdate update(tlDowned);
    m_downed.push_back({task, tlDowned.appendRow(downedCells(*task))});
    return task;
}

void TaskLists::AddDowned(const std::vector<std::shared_ptr<Task>> &finished)
{
    {
        GridUpdate update(tlDowned);
        // One time stamp is used for the whole batch.
        const QString now = finishTimeText();
        for (const auto &task : finished) {
            // The tasks stop reporting to the downloading grid; their entries in m_downloading go
            // when their rows there are removed.
            task->m_lists = nullptr;
            task->m_downloaded = true;
            task->m_finishedAt = now;
            m_downed.push_back({task, tlDowned.appendRow(downedCells(*task))});
        }
    }
    // The downloaded list is written at once, since it has no delayed save, and the all-tasks list
    // is rebuilt to show the tasks as downloaded.
    saveList(tlDowned, names::DownedList);
    RebuildAllTasks();
}

void TaskLists::RebuildAllTasks()
{
    GridUpdate update(tlDownAll);
    // Clearing resets the model, which by the constructor's connection runs forgetRemoved too;
    // m_allTasks is then emptied before the rows are appended.
    tlDownAll.clear();
    m_allTasks.clear();
    // Downloading tasks come first and downloaded ones after, each shown through allTasksCells.
    for (const auto &task : m_downloading)
        m_allTasks.push_back({task, tlDownAll.appendRow(allTasksCells(*task))});
    for (const Shown<Task> &shown : m_downed)
        m_allTasks.push_back({shown.item, tlDownAll.appendRow(allTasksCells(*shown.item))});
}

void TaskLists::recycle(std::shared_ptr<Task> task, RecycledFrom from)
{
    auto recycled = std::make_shared<Recycled>();
    // The bin's file is the task's save path at the moment it is recycled; deleteRecycled removes
    // that file when asked to.
    recycled->file = task->savePath();
    recycled->task = std::move(task);
    recycled->from = from;
    // The task's row in its own list is not removed here.
    GridUpdate update(tlDel);
    const RowHandle row = tlDel.appendRow(recycledCells(*recycled));
    m_recycled.push_back({std::move(recycled), row});
}

void TaskLists::recycleDownloading(const RowHandle &row)
{
    if (auto task = taskOf(row))
        recycle(std::move(task), RecycledFrom::Downloading);
}

void TaskLists::recycleDowned(const RowHandle &row)
{
    if (auto task = downedTaskOf(row))
        recycle(std::move(task), RecycledFrom::Downloaded);
}

void TaskLists::recycleAllTasks(const RowHandle &row)
{
    if (auto task = allTasksTaskOf(row))
        recycle(std::move(task), RecycledFrom::AllTasks);
}

// From the last row to the first.
void TaskLists::deleteRecycled(const std::vector<RowHandle> &rows, bool deleteFiles)
{
    GridUpdate update(tlDel);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const auto recycled = recycledOf(*it);
        // A handle that is not a bin row is skipped. The result of QFile::remove is not checked,
        // so a file already gone stops nothing.
        if (!recycled)
            continue;
        if (deleteFiles && !recycled->file.isEmpty())
            QFile::remove(recycled->file);
        tlDel.deleteRow(*it);
    }
}

std::shared_ptr<Task> TaskLists::taskAt(const GridModel &list, const RowHandle &row) const
{
    // The read list has no tasks, so it and any other grid give nullptr.
    if (&list == &tlDownLoading)
        return taskOf(row);
    if (&list == &tlDowned)
        return downedTaskOf(row);
    if (&list == &tlDownAll)
        return allTasksTaskOf(row);
    if (&list == &tlDel) {
        const auto recycled = recycledOf(row);
        return recycled ? recycled->task : nullptr;
    }
    return nullptr;
}

QString TaskLists::fileAt(const GridModel &list, const RowHandle &row) const
{
    if (&list == &tlReaded) {
        const auto entry = readEntryOf(row);
        return entry ? entry->path : QString();
    }
    if (&list == &tlDel) {
        const auto recycled = recycledOf(row);
        return recycled ? recycled->file : QString();
    }
    const auto task = taskAt(list, row);
    return task ? task->savePath() : QString();
}

void TaskLists::removeRows(GridModel &list, bool deleteFiles, const std::function<bool(const RowHandle &)> &matches)
{
    GridUpdate update(list);
    // The handles are copied first, since deleting rows changes the grid's children.
    const std::vector<RowHandle> rows = list.children();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!matches(*it))
            continue;
        // For downloading rows the partial files are handled before the row goes, while taskOf can
        // still find the task.
        if (&list == &tlDownLoading)
            forgetDownloadingRow(*it);
        if (deleteFiles) {
            // The file is looked up before deleteRow, after which fileAt would no longer find the
            // row.
            if (const QString file = fileAt(list, *it); !file.isEmpty())
                QFile::remove(file);
        }
        list.deleteRow(*it);
    }
}

void TaskLists::DeleteTaskByName(const QString &name)
{
    // The name's rows go from both lists along with their files, and each list is written at once.
    DeleteDownedByName(name);
    // Every row whose task has this name is removed, so a paper queued twice loses both rows.
    removeRows(tlDownLoading, true, [&](const RowHandle &row) {
        const auto task = taskOf(row);
        return task && task->name() == name;
    });
    saveList(tlDownLoading, names::DownloadingList);
}

void TaskLists::DeleteDownedByName(const QString &name)
{
    removeRows(tlDowned, true, [&](const RowHandle &row) {
        const auto task = downedTaskOf(row);
        return task && task->name() == name;
    });
    saveList(tlDowned, names::DownedList);
}

bool TaskLists::IsDowned(const QString &name) const
{
    // Compared by name only, not by save path.
    return std::any_of(
        m_downed.begin(), m_downed.end(), [&](const Shown<Task> &shown) { return shown.item->name() == name; });
}

bool TaskLists::IsRead(const QString &name) const
{
    return std::any_of(
        m_read.begin(), m_read.end(), [&](const Shown<ReadEntry> &shown) { return shown.item->name == name; });
}

void TaskLists::AddRead(ReadEntry entry)
{
    // A paper already in the read list under this name is not added again, and nothing is written.
    if (IsRead(entry.name))
        return;
    {
        GridUpdate update(tlReaded);
        auto added = std::make_shared<ReadEntry>(std::move(entry));
        const RowHandle row = tlReaded.appendRow(readCells(*added));
        m_read.push_back({std::move(added), row});
    }
    saveList(tlReaded, names::ReadList);
}

void TaskLists::showRead(const Shown<ReadEntry> &entry)
{
    const std::vector<std::string> cells = readCells(*entry.item);
    GridUpdate update(tlReaded);
    // Only the two columns the person can change are rewritten.
    for (const int column : {readlist::kChoose, readlist::kSize})
        tlReaded.setCell(entry.row, column, cells[size_t(column)]);
}

void TaskLists::setReadTicked(const RowHandle &row, bool ticked)
{
    for (const Shown<ReadEntry> &shown : m_read) {
        if (shown.row == row) {
            shown.item->ticked = ticked;
            // A row with no entry changes nothing.
            return showRead(shown);
        }
    }
}

void TaskLists::setReadSize(const RowHandle &row, QString size)
{
    for (const Shown<ReadEntry> &shown : m_read) {
        if (shown.row == row) {
            shown.item->size = std::move(size);
            return showRead(shown);
        }
    }
}

void TaskLists::DeleteRowAndSave(GridModel &list, const RowHandle &row, const std::string &fileName)
{
    // A downloading row goes through forgetDownloadingRow first, as in removeRows.
    if (&list == &tlDownLoading)
        forgetDownloadingRow(row);
    list.deleteRow(row);
    saveList(list, fileName);
}

void TaskLists::ClearListAndSave(GridModel &list, const std::string &fileName)
{
    // Files stay on disk; a downloading row still has its partial files handled by
    // forgetDownloadingRow.
    removeRows(list, false, [](const RowHandle &) { return true; });
    saveList(list, fileName);
}

void TaskLists::PruneDowned()
{
    // Rows whose save path is empty or missing on disk are dropped; the list file is not written
    // here.
    removeRows(tlDowned, false, [&](const RowHandle &row) { return !fileExists(fileAt(tlDowned, row)); });
}

void TaskLists::PruneRead()
{
    removeRows(tlReaded, false, [&](const RowHandle &row) { return !fileExists(fileAt(tlReaded, row)); });
}

void TaskLists::DeleteDownedFiles()
{
    // Removes every downloaded row together with its file; the list file is not written here.
    removeRows(tlDowned, true, [](const RowHandle &) { return true; });
}

void TaskLists::DeleteReadFiles()
{
    removeRows(tlReaded, true, [](const RowHandle &) { return true; });
}

// A paper queued twice has one partial file for both rows: it goes with the last of them.
void TaskLists::forgetDownloadingRow(const RowHandle &row)
{
    const auto task = taskOf(row);
    // m_stillFetched, when set, keeps the partial files of a row whose fetch is still going on.
    if (!task || (m_stillFetched && m_stillFetched(row)))
        return;
    // While another task in m_downloading has the same save path, the partial files stay.
    for (const auto &other : m_downloading) {
        if (other != task && other->savePath() == task->savePath())
            return;
    }
    // The save path is passed to removePartFiles, which clears its partial files.
    removePartFiles(task->savePath());
}

} // namespace downloads
