// A download task: one document queued for the download folder, with its state in this run, and
// a read entry: one paper the reader fetched. The download core owns both; its lists only show
// them. Text is Unicode; it becomes GBK only where the list files are read and written. Used on
// the GUI thread only; a worker reaches its task through a weak pointer in its hand-offs.
#pragma once

#include "client/core/gridmodel.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace downloads {

class TDownThread;
class TaskLists;

enum class TaskStatus {
    Downloading, // queued or under way, or left so by an earlier run
    Paused,
    Finished, // the document is in place under its save path
    Failed,
};

// What the progress of a task shows: the last report that changed it.
enum class ProgressShown {
    Earlier, // nothing from this run: what an earlier run's list file showed, or "0%" for a new task
    Transfer, // the bytes this run's worker received
    Finished, // "100.0%"
    Failed, // "下载失败", until a new worker of this run reports bytes
};

class Task {
public:
    // name, size: as the lists show them; url: the base address the file name is appended to;
    // savePath: the download folder followed by the file name.
    Task(std::uint64_t id, QString name, QString size, QString url, QString fileName, QString savePath);
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;

    // Unique among the tasks of a run.
    std::uint64_t id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &size() const { return m_size; }
    const QString &url() const { return m_url; }
    const QString &fileName() const { return m_fileName; }
    const QString &savePath() const { return m_savePath; }
    // The address the document is fetched from.
    QString address() const { return m_url + m_fileName; }

    TaskStatus status() const { return m_status; }
    // Bytes received by this run's worker, and the document's length; 0 when the server did
    // not announce it or no worker reported yet.
    std::int64_t bytesDone() const { return m_bytesDone; }
    std::int64_t bytesTotal() const { return m_bytesTotal; }
    // Time the last worker has spent on the task, or an earlier run's as its list file kept it.
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    ProgressShown progressShown() const { return m_progressShown; }
    // What an earlier run's list file showed as the task's progress and elapsed time; none for a
    // task of this run. The elapsed time is shown so until a worker of this run reports.
    const std::optional<QString> &earlierProgress() const { return m_earlierProgress; }
    const std::optional<QString> &earlierElapsed() const { return m_earlierElapsed; }
    // Why it failed in this run; empty when it did not, or its failure is from an earlier run.
    const std::string &failure() const { return m_failure; }
    // Whether the scheduler moved it to the downloaded list, and when, as that list shows it
    // ("yyyy-mm-dd hh:mm:ss").
    bool downloaded() const { return m_downloaded; }
    const QString &finishedAt() const { return m_finishedAt; }
    // The last worker started for the task in this run, running or ended; none before.
    const std::shared_ptr<TDownThread> &worker() const { return m_worker; }
    // The live worker, if any.
    std::shared_ptr<TDownThread> runningWorker() const;
    // The height its row was given by hand; none for the list's own.
    std::optional<std::uint32_t> rowHeight() const { return m_rowHeight; }
    // Where the downloading list shows the task; gone once it left the list.
    const core::RowHandle &row() const { return m_row; }

    // Changes, each shown by the list the task is in.
    // A new worker under way; number: how many workers this run has started, it included.
    void started(std::shared_ptr<TDownThread> worker, std::size_t number);
    void setPaused(bool paused);
    void setRowHeight(std::optional<std::uint32_t> height);
    // A worker's reports.
    void transferred(std::int64_t done, std::int64_t total, std::chrono::milliseconds elapsed);
    // bytes: the length of the document in place.
    void finished(std::int64_t bytes, std::chrono::milliseconds elapsed);
    void failed(std::string why);

private:
    friend class TaskLists;
    enum class Change { Status, Transfer, Finished, Failed, Worker, RowHeight };
    void changed(Change change, std::size_t workerNumber = 0);

    const std::uint64_t m_id;
    const QString m_name, m_size, m_url, m_fileName, m_savePath;
    TaskStatus m_status = TaskStatus::Downloading;
    std::int64_t m_bytesDone = 0;
    std::int64_t m_bytesTotal = 0;
    std::chrono::milliseconds m_elapsed {0};
    ProgressShown m_progressShown = ProgressShown::Earlier;
    std::optional<QString> m_earlierProgress, m_earlierElapsed;
    std::string m_failure;
    bool m_downloaded = false;
    QString m_finishedAt;
    std::optional<std::uint32_t> m_rowHeight;
    std::shared_ptr<TDownThread> m_worker;
    core::RowHandle m_row;
    TaskLists *m_lists = nullptr; // the lists that show it while it is downloading; none once it left
};

// A paper the reader fetched, as the read list keeps it: whether the person ticked it, its name,
// the base address of its document, its reading file and its size as the list shows it (the
// person may change it there).
struct ReadEntry {
    bool ticked = false;
    QString name;
    QString docUrl;
    QString path;
    QString size;
};

// The list a task of the recycle bin was deleted from; the bin's file numbers them so.
enum class RecycledFrom { Downloading = 1, Downloaded = 2, AllTasks = 3 };

// A task in the recycle bin. The bin shows what its list showed when it was deleted: a
// downloading task its elapsed time and its progress where a downloaded one shows its size and
// finish time. file: the file "删除" deletes with it, its save path.
struct Recycled {
    std::shared_ptr<Task> task;
    RecycledFrom from = RecycledFrom::Downloaded;
    QString file;
};

} // namespace downloads
