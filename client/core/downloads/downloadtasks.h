// The running side of the download center: queuing tasks, starting their workers, pause and
// resume, and the scheduler that moves finished tasks to the downloaded list. Used on the GUI
// thread only.
#pragma once

#include "client/core/downloads/downthread.h"
#include "client/core/downloads/tasklists.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace downloads {

class DownloadTasks {
public:
    // Workers run on transfers and report to their tasks on receiver's thread.
    DownloadTasks(TaskLists &lists, jobs::Runner &transfers, QObject *receiver, DownloadedSender sendDownloaded);
    DownloadTasks(const DownloadTasks &) = delete;
    DownloadTasks &operator=(const DownloadTasks &) = delete;

    // Appends a downloading task for baseAddress + fileName saved as downDir + fileName and
    // starts its worker. Checks for nothing; the list's file follows by the timed save of changed
    // lists.
    core::RowHandle AddDownload(const QString &baseAddress, const QString &name, const QString &size,
        const QString &fileName, const QString &downDir);
    // Starts a worker for the task at its address.
    void StartWorker(const std::shared_ptr<Task> &task);
    // A new worker for the row's address, unless the row's own worker still runs: that one is
    // resumed when paused.
    void RestartTask(const core::RowHandle &row);
    // Pauses or resumes the row's own live worker; nothing for a finished row or one without.
    void TogglePause(const core::RowHandle &row);
    // Resumes every paused task and starts every task without a worker that is not done.
    void startAll();
    // Pauses every running task.
    void pauseAll();

    // One tick of the scheduler: every finished task moves to the downloaded list,
    // written once per tick. Says which tasks moved, and why the downloaded list's file could not
    // be written; the tasks move all the same.
    struct Tick {
        std::vector<std::shared_ptr<Task>> moved;
        std::optional<std::string> saveFailure;
    };
    Tick listenTick();

    // The live worker of the row's task, if any.
    std::shared_ptr<TDownThread> workerOf(const core::RowHandle &row) const;
    // Why the last worker of this run for the row failed; empty when it did not fail, still
    // runs, or the row had none.
    std::string failureOf(const core::RowHandle &row) const;
    // The row leaves the downloading list: true when its worker runs on (it finishes and saves);
    // a paused worker gives up instead.
    bool stillFetched(const core::RowHandle &row);

private:
    void restart(const std::shared_ptr<Task> &task);
    void setPaused(Task &task, const std::shared_ptr<TDownThread> &worker, bool paused);

    TaskLists &m_lists;
    jobs::Runner &m_transfers;
    QObject *m_receiver;
    DownloadedSender m_sendDownloaded;
    std::size_t m_workersStarted = 0; // the list file numbers each task's worker by it
};

} // namespace downloads
