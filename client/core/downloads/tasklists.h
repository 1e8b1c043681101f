// The download center's five task lists, each shown by a grid of text cells in fixed columns and
// kept in a tree-list file under data/. The downloading list shows the tasks it owns (Task):
// every rule asks the task, and its row only shows it, the icon from its status and the texts
// from its numbers. Reading a list file is the one place where a task is made from cells. Used
// on the GUI thread only. A change of the downloading, recycle-bin or read list reaches its
// file within kSaveDelay, so a client that dies keeps its tasks.
#pragma once

#include "client/core/downloads/downthread.h"
#include "client/core/downloads/task.h"
#include "client/core/gridmodel.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace downloads {

namespace downed {
constexpr int kStatus = 0, kName = 1, kSize = 2, kFinished = 3, kPath = 4, kColumns = 5;
}
namespace alltasks {
constexpr int kStatus = 0, kName = 1, kSize = 2, kProgress = 3, kElapsed = 4, kPath = 5, kColumns = 6;
}
namespace recycled {
constexpr int kStatus = 0, kName = 1, kSize = 2, kFinished = 3, kPath = 4, kSource = 5, kFile = 6, kColumns = 7;
}
namespace readlist {
constexpr int kChoose = 0, kName = 1, kRead = 2, kDownload = 3, kDocUrl = 4, kPath = 5, kSize = 6, kColumns = 7;
}

// The icons of the lists' status and action cells, as ICO bytes.
struct ListIcons {
    std::string downloading;
    std::string paused;
    std::string finished;
    std::string failed;
    std::string read;
    std::string download;
};

// Changes within this time are written together: a list file is written at most twice a second.
inline constexpr std::chrono::milliseconds kSaveDelay {500};

class TaskLists {
public:
    // dataDir: the folder of the list files, ending in "/".
    TaskLists(QString dataDir, ListIcons icons);
    ~TaskLists();
    TaskLists(const TaskLists &) = delete;
    TaskLists &operator=(const TaskLists &) = delete;

    const ListIcons &icons() const { return m_icons; }

    core::GridModel tlDownLoading {downloading::kColumns};
    core::GridModel tlDowned {downed::kColumns};
    core::GridModel tlDownAll {alltasks::kColumns};
    core::GridModel tlDel {recycled::kColumns};
    core::GridModel tlReaded {readlist::kColumns};

    // The tasks of the downloading list, in its order.
    const std::vector<std::shared_ptr<Task>> &downloading() const { return m_downloading; }
    // The task a downloading row shows; none for another row.
    std::shared_ptr<Task> taskOf(const core::RowHandle &row) const;
    // Appends a new task, not started, to the downloading list.
    std::shared_ptr<Task> addDownloading(
        std::string name, std::string size, std::string url, std::string fileName, std::string savePath);
    // Told on the GUI thread when a task of the downloading list fails.
    void setTaskFailed(std::function<void(const Task &)> taskFailed) { m_taskFailed = std::move(taskFailed); }

    // Whether a row of the all-tasks list shows a task that failed.
    bool failedInAllTasks(const core::RowHandle &row) const;

    // Reads every list file that exists; one that cannot be read leaves its list empty.
    void LoadTaskLists();
    // Writes the downloading, all-tasks, recycle-bin and read lists (not the downloaded list).
    // Throws files::FileError at the first file that cannot be written.
    void SaveTaskLists();
    // Told why a changed list's file could not be written, once until a write succeeds again.
    void setSaveFailed(std::function<void(const std::string &why)> saveFailed) { m_saveFailed = std::move(saveFailed); }

    // A finished task: a downloaded row stamped with the local time; writes its file and
    // rebuilds the all-tasks list.
    void AddDowned(const std::string &name, const std::string &size, const std::string &path);
    // Several finished tasks at once: the rows are appended, then the file is written and the
    // all-tasks list rebuilt once.
    struct Finished {
        std::string name, size, path;
    };
    void AddDowned(const std::vector<Finished> &finished);
    void RebuildAllTasks();
    void AddToRecycleBin(const std::string &name, const std::string &icon, const std::string &finish,
        const std::string &path, const std::string &size, const std::string &source, const std::string &file);
    // The recycle-bin row each list makes of one of its rows.
    void recycleDownloading(const core::RowHandle &row);
    void recycleDowned(const core::RowHandle &row);
    void recycleAllTasks(const core::RowHandle &row);

    // Removes the downloaded and downloading rows of a display name with their files.
    void DeleteTaskByName(const std::string &name);
    void DeleteDownedByName(const std::string &name);
    bool IsDowned(const std::string &name) const;
    bool IsRead(const std::string &name) const;
    // Adds a read row unless one of that name exists, and writes the read list.
    void AddRead(const std::string &name, const std::string &docUrl, const std::string &path, const std::string &size);

    void DeleteRowAndSave(core::GridModel &list, const core::RowHandle &row, const std::string &fileName);
    void ClearListAndSave(core::GridModel &list, const std::string &fileName);
    // Rows whose file is gone leave the list; the list file is not written.
    void PruneDowned();
    void PruneRead();
    // Deletes the files of the list with their rows; the list file is not written.
    void DeleteDownedFiles();
    void DeleteReadFiles();

    void saveList(const core::GridModel &list, const std::string &fileName) const;

    // Tells whether a worker still fetches a downloading row that is leaving its list.
    void setStillFetched(std::function<bool(const core::RowHandle &row)> stillFetched)
    {
        m_stillFetched = std::move(stillFetched);
    }
    // A downloading row leaves its list: its partial file goes too, unless a worker still
    // fetches it (that worker finishes and saves) or another downloading row names it.
    void forgetDownloadingRow(const core::RowHandle &row);

private:
    friend class Task;
    // Shows a task's change in its row.
    void show(const Task &task, Task::Change change, std::size_t workerNumber);
    // The downloading list's file holds no tasks, only their cells: the tasks are made again.
    void readDownloadingTasks();
    void forgetRemovedTasks();
    const std::string &iconOf(TaskStatus status) const;

    QString listPath(const std::string &fileName) const;
    // Every change of the list marks its file to be written by the next timed save.
    void saveWhenChanged(core::GridModel &list, const std::string &fileName);
    void saveChanged();
    // From the last row to the first, every row that matches loses its file (when asked) and leaves.
    void removeRows(core::GridModel &list, int pathColumn, bool deleteFile,
        const std::function<bool(const core::RowHandle &)> &matches);

    QString m_dataDir;
    ListIcons m_icons;
    std::vector<std::shared_ptr<Task>> m_downloading;
    std::uint64_t m_lastTaskId = 0;
    std::vector<core::RowHandle> m_failedInAllTasks;
    std::function<void(const Task &)> m_taskFailed;
    std::function<bool(const core::RowHandle &)> m_stillFetched;
    QTimer m_saveTimer;
    std::set<std::pair<const core::GridModel *, std::string>> m_changed;
    std::function<void(const std::string &)> m_saveFailed;
    std::string m_lastFailure;
};

// The local date-time as "yyyy-mm-dd hh:mm:ss".
std::string finishTimeText();

} // namespace downloads
