#include "client/core/downloads/tasklists.h"

#include "client/core/downloads/downnames.h"
#include "client/core/downloads/resumable.h"
#include "client/core/global.h"
#include "client/core/treelistfile.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QDateTime>
#include <QFile>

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
    for (const RowHandle &row : tlDownLoading.children()) {
        tlDownAll.appendRow({m_icons.downloading, tlDownLoading.cell(row, downloading::kName),
            tlDownLoading.cell(row, downloading::kSize), tlDownLoading.cell(row, downloading::kProgress),
            tlDownLoading.cell(row, downloading::kElapsed), tlDownLoading.cell(row, downloading::kSavePath)});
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
    removeRows(tlDownLoading, downloading::kSavePath, true,
        [&](const RowHandle &row) { return tlDownLoading.cell(row, downloading::kName) == name; });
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
    if (m_stillFetched && m_stillFetched(row))
        return;
    const std::string savePath = tlDownLoading.cell(row, downloading::kSavePath);
    for (const RowHandle &other : tlDownLoading.children()) {
        if (other != row && tlDownLoading.cell(other, downloading::kSavePath) == savePath)
            return;
    }
    removePartFiles(gbk::toPath(savePath));
}

} // namespace downloads
