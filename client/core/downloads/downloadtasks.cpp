/*
 * Starts, pauses, resumes and restarts the workers (TDownThread) of downloading tasks on the
 * transfers runner, and numbers each worker it starts. On each scheduler tick, listenTick removes
 * finished tasks from the downloading grid and hands them to TaskLists::AddDowned. A failed save
 * is returned with the tick rather than thrown. The constructor registers stillFetched with
 * TaskLists, so the lists can ask whether a row's transfer is still going.
 */
#include "client/core/downloads/downloadtasks.h"

#include "common/files.h"

namespace downloads {

using core::GridModel;
using core::GridUpdate;
using core::RowHandle;

DownloadTasks::DownloadTasks(
    TaskLists &lists, jobs::Runner &transfers, QObject *receiver, DownloadedSender sendDownloaded)
    : m_lists(lists)
    , m_transfers(transfers)
    , m_receiver(receiver)
    , m_sendDownloaded(std::move(sendDownloaded))
{
    // The lambda captures this, so the callback is only valid while this DownloadTasks object
    // exists.
    m_lists.setStillFetched([this](const RowHandle &row) { return stillFetched(row); });
}

RowHandle DownloadTasks::AddDownload(const QString &baseAddress, const QString &name, const QString &size,
    const QString &fileName, const QString &downDir)
{
    // The save path is downDir and fileName joined as they are. The worker starts at once.
    const auto task = m_lists.addDownloading(name, size, baseAddress, fileName, downDir + fileName);
    StartWorker(task);
    return task->row();
}

void DownloadTasks::StartWorker(const std::shared_ptr<Task> &task)
{
    // Each worker gets the next number from m_workersStarted, counting from 1.
    task->started(TDownThread::Start(m_transfers, m_receiver, task, m_sendDownloaded), ++m_workersStarted);
}

void DownloadTasks::RestartTask(const RowHandle &row)
{
    if (const auto task = m_lists.taskOf(row))
        restart(task);
}

// A task paused in an earlier run shows the downloading icon again with its new worker. A task
// whose own worker is still running gets no second one, which would only wait for the first: a
// paused one is resumed instead.
void DownloadTasks::restart(const std::shared_ptr<Task> &task)
{
    // A task with a running worker is only un-paused. No second worker is started for it.
    if (const auto worker = task->runningWorker())
        return setPaused(*task, worker, false);
    StartWorker(task);
}

std::shared_ptr<TDownThread> DownloadTasks::workerOf(const RowHandle &row) const
{
    const auto task = m_lists.taskOf(row);
    return task ? task->runningWorker() : nullptr;
}

std::string DownloadTasks::failureOf(const RowHandle &row) const
{
    const auto task = m_lists.taskOf(row);
    return task ? task->failure() : std::string();
}

void DownloadTasks::setPaused(Task &task, const std::shared_ptr<TDownThread> &worker, bool paused)
{
    if (paused)
        worker->pause();
    else
        worker->resume();
    task.setPaused(paused);
}

void DownloadTasks::TogglePause(const RowHandle &row)
{
    const auto task = m_lists.taskOf(row);
    // Finished tasks, and tasks without a running worker, are left alone.
    if (!task || task->status() == TaskStatus::Finished)
        return;
    if (const auto worker = task->runningWorker())
        setPaused(*task, worker, !worker->isPaused());
}

void DownloadTasks::startAll()
{
    // The loop walks a copy of the downloading list, so changes restart makes to the list during
    // the loop do not affect the iteration.
    for (const auto &task : std::vector(m_lists.downloading())) {
        if (task->status() == TaskStatus::Finished)
            continue;
        restart(task);
    }
}

void DownloadTasks::pauseAll()
{
    // Pausing starts no workers, so the live list is walked.
    for (const auto &task : m_lists.downloading()) {
        if (const auto worker = task->runningWorker();
            worker && !worker->isPaused() && task->status() != TaskStatus::Finished)
            setPaused(*task, worker, true);
    }
}

DownloadTasks::Tick DownloadTasks::listenTick()
{
    GridModel &list = m_lists.tlDownLoading;
    Tick tick;
    std::vector<std::shared_ptr<Task>> &finished = tick.moved;
    {
        GridUpdate update(list);
        const std::vector<std::shared_ptr<Task>> tasks = m_lists.downloading();
        // The copy is walked from the end, so tick.moved holds finished tasks from last to first.
        // Each one's row leaves the grid inside one GridUpdate.
        for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) {
            if ((*it)->status() != TaskStatus::Finished)
                continue;
            finished.push_back(*it);
            list.deleteRow((*it)->row());
        }
    }
    // Without finished tasks nothing is saved and the tick is returned empty.
    if (finished.empty())
        return tick;
    try {
        // If the downloaded list cannot be saved, the all-tasks list is rebuilt and the error text
        // is returned. The finished rows stay removed from the downloading grid and stay in moved.
        m_lists.AddDowned(finished);
    } catch (const files::FileError &error) {
        m_lists.RebuildAllTasks();
        tick.saveFailure = error.what();
    }
    return tick;
}

bool DownloadTasks::stillFetched(const RowHandle &row)
{
    const auto worker = workerOf(row);
    if (!worker)
        return false;
    // A running worker means the row is still being fetched. A paused worker is abandoned here and
    // the row reported as not fetched, as is a row with no worker.
    if (!worker->isPaused())
        return true;
    worker->abandon();
    return false;
}

} // namespace downloads
