#include "client/core/downloads/downloadcenter.h"

#include "client/core/configuration.h"
#include "client/core/downloads/downnames.h"
#include "client/core/global.h"
#include "common/files.h"
#include "common/gbk.h"
#include "formats/siteaddresses.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace downloads {

using core::GridModel;
using core::GridUpdate;
using core::RowHandle;
namespace names = core::listfiles;

namespace {
constexpr int kListenMs = 1000;
constexpr int kRefreshDownAllMs = 2000;
} // namespace

DownloadCenter::DownloadCenter(const core::Installation &installation, const core::Configuration &config,
    ListIcons icons, DownloadedSender sendDownloaded, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_lists(installation.dataDir(), std::move(icons))
    , m_tasks(m_lists, std::move(sendDownloaded))
{
    m_lists.setSaveFailed([this](const std::string &why) { emit saveFailed(why); });
    m_lists.setTaskFailed([this](const Task &task) { emit downloadFailed(task.name()); });
    m_tmrListen.setInterval(kListenMs);
    connect(&m_tmrListen, &QTimer::timeout, this, &DownloadCenter::listenTick);
    m_tmrListen.start();
    m_tmrRefreshDownAll.setInterval(kRefreshDownAllMs);
    connect(&m_tmrRefreshDownAll, &QTimer::timeout, this, &DownloadCenter::RebuildAllTasks);
    m_tmrRefreshDownAll.start();
}

DownloadCenter::~DownloadCenter() = default;

void DownloadCenter::LoadTaskLists()
{
    m_lists.LoadTaskLists();
}

void DownloadCenter::SaveTaskLists()
{
    m_lists.SaveTaskLists();
}

void DownloadCenter::PruneDowned()
{
    m_lists.PruneDowned();
}

void DownloadCenter::PruneRead()
{
    m_lists.PruneRead();
}

void DownloadCenter::deleteFilesAtExit(bool deleteDowned, bool deleteRead)
{
    if (deleteDowned)
        m_lists.DeleteDownedFiles();
    if (deleteRead)
        m_lists.DeleteReadFiles();
}

void DownloadCenter::AddDownload(const std::string &baseAddress, int number, const std::string &name,
    const std::string &size, const std::string &fileName)
{
    m_tasks.AddDownload(baseAddress, number, name, size, fileName, m_config->DownDirPath);
    emit taskAdded(name);
}

void DownloadCenter::AddRead(
    const std::string &name, const std::string &docUrl, const std::string &path, const std::string &size)
{
    m_lists.AddRead(name, docUrl, path, size);
}

bool DownloadCenter::IsDowned(const std::string &name) const
{
    return m_lists.IsDowned(name);
}

void DownloadCenter::DeleteDownedByName(const std::string &name)
{
    m_lists.DeleteDownedByName(name);
}

void DownloadCenter::startAll()
{
    m_tasks.startAll();
}

void DownloadCenter::pauseAll()
{
    m_tasks.pauseAll();
}

void DownloadCenter::RestartTask(const RowHandle &row)
{
    if (row.exists())
        m_tasks.RestartTask(row);
}

void DownloadCenter::pauseTask(const RowHandle &row)
{
    if (!row.exists())
        return;
    if (const auto worker = m_tasks.workerOf(row); worker && !worker->isPaused())
        m_tasks.TogglePause(row);
}

void DownloadCenter::TogglePause(const RowHandle &row)
{
    if (row.exists())
        m_tasks.TogglePause(row);
}

void DownloadCenter::deleteDownloading(const RowHandle &row)
{
    if (!row.exists())
        return;
    m_lists.recycleDownloading(row);
    m_lists.DeleteRowAndSave(m_lists.tlDownLoading, row, names::DownloadingList);
}

void DownloadCenter::deleteAllDownloading()
{
    {
        GridUpdate update(m_lists.tlDel);
        for (const RowHandle &row : m_lists.tlDownLoading.children())
            m_lists.recycleDownloading(row);
    }
    m_lists.ClearListAndSave(m_lists.tlDownLoading, names::DownloadingList);
}

void DownloadCenter::deleteAllTask(const RowHandle &row)
{
    if (!row.exists())
        return;
    m_lists.recycleAllTasks(row);
    m_lists.DeleteTaskByName(m_lists.tlDownAll.cell(row, alltasks::kName));
    m_lists.DeleteRowAndSave(m_lists.tlDownAll, row, names::DownAllList);
}

void DownloadCenter::deleteAllAllTasks()
{
    {
        GridUpdate update(m_lists.tlDownAll);
        for (const RowHandle &row : m_lists.tlDownAll.children()) {
            m_lists.recycleAllTasks(row);
            m_lists.DeleteTaskByName(m_lists.tlDownAll.cell(row, alltasks::kName));
        }
    }
    m_lists.ClearListAndSave(m_lists.tlDownAll, names::DownAllList);
}

void DownloadCenter::deleteDowned(const RowHandle &row)
{
    if (!row.exists())
        return;
    m_lists.recycleDowned(row);
    m_lists.DeleteRowAndSave(m_lists.tlDowned, row, names::DownedList);
}

void DownloadCenter::deleteAllDowned()
{
    {
        GridUpdate update(m_lists.tlDel);
        for (const RowHandle &row : m_lists.tlDowned.children())
            m_lists.recycleDowned(row);
    }
    m_lists.ClearListAndSave(m_lists.tlDowned, names::DownedList);
}

// From the last row to the first; the bin's file follows by the timed save of changed lists.
void DownloadCenter::deleteRecycled(const std::vector<RowHandle> &rows, bool deleteFiles)
{
    GridModel &bin = m_lists.tlDel;
    GridUpdate update(bin);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!it->exists())
            continue;
        if (deleteFiles)
            QFile::remove(gbk::toPath(bin.cell(*it, recycled::kFile)));
        bin.deleteRow(*it);
    }
}

void DownloadCenter::downloadRead(const RowHandle &row)
{
    if (!row.exists())
        return;
    const GridModel &read = m_lists.tlReaded;
    const std::string swf = formats::LastUrlSegment(read.cell(row, readlist::kPath));
    AddDownload(read.cell(row, readlist::kDocUrl), 0, read.cell(row, readlist::kName), read.cell(row, readlist::kSize),
        swf.substr(0, swf.find('.')) + ".doc");
}

void DownloadCenter::setReadTicks(const std::vector<RowHandle> &rows, Ticks how)
{
    GridModel &read = m_lists.tlReaded;
    GridUpdate update(read);
    for (const RowHandle &row : rows) {
        if (!row.exists())
            continue;
        const bool tick = how == Ticks::TickAll || read.cell(row, readlist::kChoose) == "False";
        read.setCell(row, readlist::kChoose, tick ? "True" : "False");
    }
}

void DownloadCenter::deleteRead(const RowHandle &row)
{
    if (row.exists())
        m_lists.DeleteRowAndSave(m_lists.tlReaded, row, names::ReadList);
}

void DownloadCenter::clearRead()
{
    m_lists.ClearListAndSave(m_lists.tlReaded, names::ReadList);
}

std::string DownloadCenter::listFileOf(const GridModel &list) const
{
    if (&list == &m_lists.tlDownLoading)
        return names::DownloadingList;
    if (&list == &m_lists.tlDowned)
        return names::DownedList;
    if (&list == &m_lists.tlDownAll)
        return names::DownAllList;
    if (&list == &m_lists.tlDel)
        return names::DelList;
    return names::ReadList;
}

void DownloadCenter::saveList(const GridModel &list)
{
    m_lists.saveList(list, listFileOf(list));
}

void DownloadCenter::RebuildAllTasks()
{
    m_lists.RebuildAllTasks();
}

void DownloadCenter::holdAllTasksRefresh(bool held)
{
    if (held)
        m_tmrRefreshDownAll.stop();
    else
        m_tmrRefreshDownAll.start();
}

core::PaperRef DownloadCenter::documentOf(const GridModel &list, const RowHandle &row, int pathColumn)
{
    core::PaperRef document;
    document.name = gbk::toQString(list.cell(row, 1));
    document.sizeKB = core::PaperRef::sizeFromText(gbk::toQString(list.cell(row, 2)));
    document.localPath = gbk::toPath(list.cell(row, pathColumn));
    return document;
}

std::string DownloadCenter::failureOf(const RowHandle &row) const
{
    return m_tasks.failureOf(row);
}

bool DownloadCenter::fetchReadingFile(SwfFetch fetch, QObject *receiver)
{
    const std::string path = gbk::fromPath(fetch.folder) + fetch.name;
    fetch.finished = [self = QPointer<DownloadCenter>(this), path, finished = std::move(fetch.finished)](bool ok) {
        if (finished)
            finished(ok);
        if (ok && self)
            emit self->readingFileFetched(path);
    };
    return TDownSwf::Start(std::move(fetch), receiver);
}

void DownloadCenter::listenTick()
{
    m_tmrListen.stop();
    const DownloadTasks::Tick tick = m_tasks.listenTick();
    m_tmrListen.start();
    for (const TaskLists::Finished &done : tick.moved)
        emit downloadFinished(done.name, done.path);
    if (tick.saveFailure)
        emit saveFailed(*tick.saveFailure);
}

} // namespace downloads
