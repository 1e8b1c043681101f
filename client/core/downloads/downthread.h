// The download worker TDownThread fetches one paper document for one row of the downloading list
// and writes its progress, elapsed time and end state into that row. Each worker runs on a thread
// of its own with one libcurl handle, streams the body into a partial file beside its save path,
// and hands every change of the row to the GUI thread in a call in which it waits; a step whose
// row is gone does nothing.
#pragma once

#include "client/core/gridmodel.h"
#include "common/gbk.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace downloads {

// Columns of a downloading row that the worker uses.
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
    // Runs on the GUI thread: takes the row's save path and file name and starts the worker.
    // url: the document's address, unescaped; doneIcon: the finished icon for the status cell.
    static std::shared_ptr<TDownThread> Start(std::string url, std::string doneIcon, core::GridModel &list,
        core::RowHandle row, DownloadedSender sendDownloaded);

    const core::RowHandle &row() const { return m_node; }
    QString savePath() const { return m_savePath; }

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
    TDownThread(std::string url, std::string doneIcon, core::GridModel &list, core::RowHandle row,
        DownloadedSender sendDownloaded);
    void DownFile(const std::atomic_bool &stop);
    bool waitWhilePaused(const std::atomic_bool &stop);
    void ShowProgress(std::int64_t received, std::int64_t total);
    void ShowDone();
    void ShowFailed();
    // Writes cells of the row on the GUI thread; nothing when the row or its list is gone.
    void showInRow(std::function<void(core::GridModel &, const core::RowHandle &)> step);

    const std::string FUrl;
    const std::string FDoneIcon;
    QPointer<core::GridModel> m_list;
    const core::RowHandle m_node;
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
    std::string m_failure; // written by the worker before it ends
    std::atomic_bool m_ended {false};
};

} // namespace downloads
