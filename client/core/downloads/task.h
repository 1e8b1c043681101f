// A download task: one document queued for the download folder, with its state in this run.
// The download core owns the tasks; the downloading list only shows them. Used on the GUI
// thread only; a worker reaches its task through a weak pointer in its hand-offs.
#pragma once

#include "client/core/gridmodel.h"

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

class Task {
public:
    // name, size: as the lists show them; url: the base address the file name is appended to;
    // savePath: the download folder followed by the file name. GBK, like the list files.
    Task(std::uint64_t id, std::string name, std::string size, std::string url, std::string fileName,
        std::string savePath);
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;

    // Unique among the tasks of a run.
    std::uint64_t id() const { return m_id; }
    const std::string &name() const { return m_name; }
    const std::string &size() const { return m_size; }
    const std::string &url() const { return m_url; }
    const std::string &fileName() const { return m_fileName; }
    const std::string &savePath() const { return m_savePath; }
    // The address the document is fetched from.
    std::string address() const { return m_url + m_fileName; }

    TaskStatus status() const { return m_status; }
    // Bytes received by this run's worker, and the document's length; 0 when the server did
    // not announce it or no worker reported yet.
    std::int64_t bytesDone() const { return m_bytesDone; }
    std::int64_t bytesTotal() const { return m_bytesTotal; }
    // Time the last worker has spent on the task.
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    // Why it failed in this run; empty when it did not, or its failure is from an earlier run.
    const std::string &failure() const { return m_failure; }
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
    const std::string m_name, m_size, m_url, m_fileName, m_savePath;
    TaskStatus m_status = TaskStatus::Downloading;
    std::int64_t m_bytesDone = 0;
    std::int64_t m_bytesTotal = 0;
    std::chrono::milliseconds m_elapsed {0};
    std::string m_failure;
    std::optional<std::uint32_t> m_rowHeight;
    std::shared_ptr<TDownThread> m_worker;
    core::RowHandle m_row;
    TaskLists *m_lists = nullptr; // the lists that show it; none once it left them
};

} // namespace downloads
