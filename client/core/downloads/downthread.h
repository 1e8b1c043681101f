// The download worker TDownThread fetches the document of one task and reports its progress,
// elapsed time and end to that task. Each worker is a job of the download core's transfer runner
// with one libcurl handle; it streams the body into a partial file beside its save path, and its
// reports come back on the receiver's thread; a report whose task is gone does nothing.
#pragma once

#include "client/core/downloads/task.h"
#include "common/gbk.h"
#include "common/jobs.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace downloads {

// The columns of the downloading list and its file.
namespace downloading {
constexpr int kStatus = 0;
constexpr int kName = 1;
constexpr int kSize = 2;
constexpr int kProgress = 3;
constexpr int kElapsed = 4;
constexpr int kUrl = 5;
constexpr int kFileName = 6;
constexpr int kSavePath = 7;
constexpr int kThreadNumber = 8;
constexpr int kColumns = 9;
} // namespace downloading

// The progress cell of a failed task, GBK like every cell of a list.
inline const std::string kFailedText = gbk::literal("下载失败");

// Sends dgDownloaded with a file name; called on the worker's own thread.
using DownloadedSender = std::function<void(const std::string &fileName)>;

class TDownThread : public std::enable_shared_from_this<TDownThread> {
public:
    // Runs on the GUI thread: takes the task's address, save path and file name and starts the
    // worker on transfers; its reports reach the task on receiver's thread while receiver lives.
    // The task is told nothing of the start; its owner records the worker.
    static std::shared_ptr<TDownThread> Start(
        jobs::Runner &transfers, QObject *receiver, const std::shared_ptr<Task> &task, DownloadedSender sendDownloaded);

    // Takes effect between reads of the body; doing it to an ended worker does nothing.
    void pause();
    void resume();
    bool isPaused() const;
    bool isRunning() const { return !m_ended.load(); }
    // Why the worker failed, once it has ended; empty when it succeeded or still runs.
    std::string failure() const { return m_ended.load() ? m_failure : std::string(); }
    // The worker gives up at its next read, keeping nothing but its partial file.
    void abandon();

private:
    // What a worker that put the document in place tells its task.
    struct Done {
        std::int64_t bytes;
        std::chrono::milliseconds spent;
    };

    TDownThread(const std::shared_ptr<Task> &task, DownloadedSender sendDownloaded);
    Done DownFile(jobs::Control &control);
    bool waitWhilePaused(const jobs::Control &control);
    void ShowProgress(std::int64_t received, std::int64_t total, jobs::Control &control);
    // On the receiver's thread: the task, when it is still there, hears of the step or the end.
    void showTransferred(const jobs::Progress &step);
    void ended(jobs::Result<Done> &result);

    const std::string FUrl;
    const std::weak_ptr<Task> m_task;
    QString m_savePath;
    bool m_plainName = false;
    DownloadedSender m_sendDownloaded;
    std::chrono::steady_clock::time_point FStartTime;
    std::string m_shownProgress, m_shownElapsed;
    std::chrono::steady_clock::time_point m_lastShown;

    mutable std::mutex m_pauseMutex;
    std::condition_variable m_pauseChanged;
    bool m_paused = false;
    std::atomic_bool m_abandoned {false};
    std::string m_failure; // written on the receiver's thread with the end
    // Set with the end's report, or by the worker itself when it was cancelled and reports nothing.
    std::atomic_bool m_ended {false};
};

} // namespace downloads
