/*
 * Acts as a facade over TaskLists (m_lists) and DownloadTasks (m_tasks). Most commands check the
 * row handle, forward to one of them, and for deletions save the affected list file under its
 * name. Two timers drive the background work. One is a one-second scheduler tick that moves
 * finished tasks to the downloaded list and turns the results into signals. The other is a
 * two-second rebuild of the all-tasks list, which the page can hold while the list's menu is open.
 * m_tasks is built from m_lists and m_transfers, so both must be declared before it.
 */
#include "client/core/downloads/downloadcenter.h"

#include "client/core/configuration.h"
#include "client/core/downloads/downnames.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QPointer>

namespace downloads {

using core::GridModel;
using core::GridUpdate;
using core::RowHandle;
namespace names = listfiles;

namespace {
// Scheduler tick interval, in milliseconds.
constexpr int kListenMs = 1000;
// Interval between all-tasks rebuilds, in milliseconds.
constexpr int kRefreshDownAllMs = 2000;
} // namespace

DownloadCenter::DownloadCenter(const core::Installation &installation, const core::Configuration &config,
    jobs::Runner &jobs, DownloadedSender sendDownloaded, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_jobs(jobs)
    , m_lists(installation.dataDir())
    , m_tasks(m_lists, m_transfers, this, std::move(sendDownloaded))
{
    // TaskLists reports save and task failures through these callbacks; they are re-emitted as the
    // center's signals.
    m_lists.setSaveFailed([this](const std::string &why) { emit saveFailed(why); });
    m_lists.setTaskFailed([this](const Task &task) { emit downloadFailed(task.name()); });
    m_tmrListen.setInterval(kListenMs);
    connect(&m_tmrListen, &QTimer::timeout, this, &DownloadCenter::listenTick);
    m_tmrListen.start();
    m_tmrRefreshDownAll.setInterval(kRefreshDownAllMs);
    connect(&m_tmrRefreshDownAll, &QTimer::timeout, this, &DownloadCenter::RebuildAllTasks);
    m_tmrRefreshDownAll.start();
}

// The workers end before the tasks they report to and the sender they announce with go.
DownloadCenter::~DownloadCenter()
{
    m_transfers.cancelAllAndWait();
}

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

void DownloadCenter::AddDownload(const core::PaperRef &paper)
{
    // The paper's docUrl serves as the base address and its fullName as the file name. The size
    // goes in as text.
    queue(paper.docUrl, paper.name, paper.sizeText(), paper.fullName);
}

// The configuration keeps the download folder as GBK, as its file does.
void DownloadCenter::queue(
    const QString &baseAddress, const QString &name, const QString &size, const QString &fileName)
{
    // DownDirPath is read at every call, so a changed download folder applies from the next queued
    // task. The save path is this folder followed directly by fileName.
    m_tasks.AddDownload(baseAddress, name, size, fileName, gbk::toPath(m_config->DownDirPath));
    emit taskAdded(name);
}

void DownloadCenter::AddRead(const core::PaperRef &paper)
{
    // The read entry starts unticked and records the paper's name, address, local reading file and
    // size text.
    m_lists.AddRead({false, paper.name, paper.docUrl, paper.localPath, paper.sizeText()});
}

bool DownloadCenter::IsDowned(const QString &name) const
{
    return m_lists.IsDowned(name);
}

void DownloadCenter::DeleteDownedByName(const QString &name)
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
    // Only a running, unpaused worker is toggled. Calling TogglePause on an already paused worker
    // would resume it instead, and a task without a running worker is left as it is.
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
    // The row is handed to recycleDownloading first; only then is it deleted and the downloading
    // list file saved.
    m_lists.recycleDownloading(row);
    m_lists.DeleteRowAndSave(m_lists.tlDownLoading, row, names::DownloadingList);
}

void DownloadCenter::deleteAllDownloading()
{
    {
        // A single GridUpdate of the bin list tlDel covers every recycled row. Its scope closes
        // before the downloading list is cleared and saved.
        GridUpdate update(m_lists.tlDel);
        for (const RowHandle &row : m_lists.tlDownLoading.children())
            m_lists.recycleDownloading(row);
    }
    m_lists.ClearListAndSave(m_lists.tlDownLoading, names::DownloadingList);
}

void DownloadCenter::deleteAllTask(const RowHandle &row)
{
    // A row without an all-tasks task, an empty handle included, does nothing.
    const auto task = m_lists.allTasksTaskOf(row);
    if (!task)
        return;
    m_lists.recycleAllTasks(row);
    m_lists.DeleteTaskByName(task->name());
    m_lists.DeleteRowAndSave(m_lists.tlDownAll, row, names::DownAllList);
}

void DownloadCenter::deleteAllAllTasks()
{
    {
        GridUpdate update(m_lists.tlDownAll);
        // This GridUpdate is on tlDownAll. Rows without a task are still recycled, but no task is
        // deleted for them.
        for (const RowHandle &row : m_lists.tlDownAll.children()) {
            m_lists.recycleAllTasks(row);
            if (const auto task = m_lists.allTasksTaskOf(row))
                m_lists.DeleteTaskByName(task->name());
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

// The bin's file follows by the timed save of changed lists.
void DownloadCenter::deleteRecycled(const std::vector<RowHandle> &rows, bool deleteFiles)
{
    m_lists.deleteRecycled(rows, deleteFiles);
}

// The document is named after the reading file: its last path segment up to the first ".".
void DownloadCenter::downloadRead(const RowHandle &row)
{
    const auto entry = m_lists.readEntryOf(row);
    if (!entry)
        return;
    // For the path "/x/y/abc.def.swf", swf is "abc.def.swf" and the name becomes "abc.doc". A
    // segment without a "." keeps its whole text, because QString::left returns the whole string
    // for a negative count.
    const QString swf = entry->path.section('/', -1);
    queue(entry->docUrl, entry->name, entry->size, swf.left(swf.indexOf('.')) + ".doc");
}

void DownloadCenter::setReadTicks(const std::vector<RowHandle> &rows, Ticks how)
{
    GridUpdate update(m_lists.tlReaded);
    for (const RowHandle &row : rows) {
        // TickAll ticks every row. ToggleOne and ToggleAll both invert each given row's tick, so
        // they differ only in the rows the caller passes. Rows without a read entry are skipped.
        if (const auto entry = m_lists.readEntryOf(row))
            m_lists.setReadTicked(row, how == Ticks::TickAll || !entry->ticked);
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
    // Lists are told apart by address. Any grid not matched here, tlReaded included, maps to the
    // read list file.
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
    // Restarting the timer starts a full two-second interval anew.
    if (held)
        m_tmrRefreshDownAll.stop();
    else
        m_tmrRefreshDownAll.start();
}

core::PaperRef DownloadCenter::documentOf(const Task &task)
{
    // Only the name, size and local path are set; the address, full name and category stay at
    // their defaults.
    core::PaperRef document;
    document.name = task.name();
    document.sizeKB = core::PaperRef::sizeFromText(task.size());
    document.localPath = task.savePath();
    return document;
}

std::string DownloadCenter::failureOf(const RowHandle &row) const
{
    return m_tasks.failureOf(row);
}

bool DownloadCenter::fetchReadingFile(SwfFetch fetch, QObject *receiver)
{
    // The local path is the fetch folder plus the GBK-converted name.
    const QString path = fetch.folder + gbk::toPath(fetch.name); // the reader names the file in GBK
    // The caller's finished callback, if any, runs first. readingFileFetched follows only on
    // success, and only while the center still exists, which the QPointer checks.
    fetch.finished = [self = QPointer<DownloadCenter>(this), path, finished = std::move(fetch.finished)](bool ok) {
        if (finished)
            finished(ok);
        if (ok && self)
            emit self->readingFileFetched(path);
    };
    return TDownSwf::Start(m_jobs, std::move(fetch), receiver);
}

void DownloadCenter::listenTick()
{
    // The timer is stopped for the tick and restarted after it, so the next tick comes a full
    // second after this one's work.
    m_tmrListen.stop();
    const DownloadTasks::Tick tick = m_tasks.listenTick();
    m_tmrListen.start();
    // Signals go out only after the timer runs again: one per moved task with its name and save
    // path, then any save failure.
    for (const auto &done : tick.moved)
        emit downloadFinished(done->name(), done->savePath());
    if (tick.saveFailure)
        emit saveFailed(*tick.saveFailure);
}

} // namespace downloads
