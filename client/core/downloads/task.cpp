/*
 * Keeps one download task's state and passes each change to the lists that show it. Each setter
 * updates its fields, records in m_progressShown which report the progress cell follows, and then
 * calls changed(). changed() reaches TaskLists::show only while m_lists is set, so a task that has
 * left the downloading list changes without being shown.
 */
#include "client/core/downloads/task.h"

#include "client/core/downloads/downthread.h"
#include "client/core/downloads/tasklists.h"

#include <algorithm>

namespace downloads {

Task::Task(std::uint64_t id, QString name, QString size, QString url, QString fileName, QString savePath)
    : m_id(id)
    , m_name(std::move(name))
    , m_size(std::move(size))
    , m_url(std::move(url))
    , m_fileName(std::move(fileName))
    , m_savePath(std::move(savePath))
{
}

std::shared_ptr<TDownThread> Task::runningWorker() const
{
    // An ended worker stays in m_worker so that worker() can still return it; this returns it only
    // while isRunning() holds.
    return m_worker && m_worker->isRunning() ? m_worker : nullptr;
}

void Task::started(std::shared_ptr<TDownThread> worker, std::size_t number)
{
    m_worker = std::move(worker);
    // A new worker clears the failure text of the previous one, and the status change is shown
    // before the worker number.
    m_failure.clear();
    m_status = TaskStatus::Downloading;
    changed(Change::Status);
    changed(Change::Worker, number);
}

void Task::setPaused(bool paused)
{
    m_status = paused ? TaskStatus::Paused : TaskStatus::Downloading;
    changed(Change::Status);
}

void Task::setRowHeight(std::optional<std::uint32_t> height)
{
    m_rowHeight = height;
    changed(Change::RowHeight);
}

void Task::transferred(std::int64_t done, std::int64_t total, std::chrono::milliseconds elapsed)
{
    m_bytesDone = done;
    // A negative total, such as -1 for an unknown length, is kept as 0, the value bytesTotal()
    // uses for an unknown length.
    m_bytesTotal = std::max<std::int64_t>(total, 0);
    m_elapsed = elapsed;
    // From the first report of this run on, the elapsed cell shows m_elapsed instead of the text
    // an earlier run left.
    m_earlierElapsed.reset();
    m_progressShown = ProgressShown::Transfer;
    changed(Change::Transfer);
}

void Task::finished(std::int64_t bytes, std::chrono::milliseconds elapsed)
{
    m_status = TaskStatus::Finished;
    // The total is set equal to the bytes done, so the progress numbers match the length of the
    // document in place.
    m_bytesDone = m_bytesTotal = bytes;
    m_elapsed = elapsed;
    m_earlierElapsed.reset();
    m_progressShown = ProgressShown::Finished;
    changed(Change::Finished);
}

void Task::failed(std::string why)
{
    m_status = TaskStatus::Failed;
    m_failure = std::move(why);
    m_progressShown = ProgressShown::Failed;
    changed(Change::Failed);
}

void Task::changed(Change change, std::size_t workerNumber)
{
    if (m_lists)
        m_lists->show(*this, change, workerNumber);
}

} // namespace downloads
