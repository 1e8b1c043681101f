// The download center's five task lists, each shown by a grid of text cells in fixed columns and
// kept in a tree-list file under data/. The lists are lists of objects the download core owns:
// tasks (Task) in the downloading, downloaded, all-tasks and recycle-bin lists, read entries
// (ReadEntry) in the read list. Every rule asks the objects; a grid is an adapter that shows them,
// icons from the status and texts from the fields, and is never read back to decide. Reading a
// list file is the one place where objects are made from cells; writing one writes the grid.
// Used on the GUI thread only. A change of the downloading, recycle-bin or read list reaches its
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

// The fixed names of the task lists' files in data/, as GBK bytes.
namespace listfiles {
inline const std::string DownedList = "downedlist.dat"; // downloaded task list
inline const std::string DownloadingList = "downloadingList.dat"; // downloading task list
inline const std::string DelList = "delList.dat"; // deleted task list
inline const std::string DownAllList = "downalllist.dat"; // all-tasks list
inline const std::string ReadList = "readList.dat"; // read list
} // namespace listfiles

// Changes within this time are written together: a list file is written at most twice a second.
inline constexpr std::chrono::milliseconds kSaveDelay {500};

class TaskLists;

// The read list's grid: the tick and the size a person changes in the view reach the entry, and
// the row shows the entry.
class ReadListModel : public core::GridModel {
public:
    explicit ReadListModel(TaskLists &lists);
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    TaskLists &m_lists;
};

class TaskLists {
public:
    // dataDir: the folder of the list files, ending in "/".
    explicit TaskLists(QString dataDir);
    ~TaskLists();
    TaskLists(const TaskLists &) = delete;
    TaskLists &operator=(const TaskLists &) = delete;

    // The adapters the views show; filled by the lists from their objects and by the reader.
    core::GridModel tlDownLoading {downloading::kColumns};
    core::GridModel tlDowned {downed::kColumns};
    core::GridModel tlDownAll {alltasks::kColumns};
    core::GridModel tlDel {recycled::kColumns};
    ReadListModel tlReaded {*this};

    // The tasks of the downloading list, in its order.
    const std::vector<std::shared_ptr<Task>> &downloading() const { return m_downloading; }
    // The tasks of the downloaded list, in its order.
    std::vector<std::shared_ptr<Task>> downed() const;
    // The object a row shows; none for another row.
    std::shared_ptr<Task> taskOf(const core::RowHandle &row) const; // downloading
    std::shared_ptr<Task> downedTaskOf(const core::RowHandle &row) const;
    std::shared_ptr<Task> allTasksTaskOf(const core::RowHandle &row) const;
    std::shared_ptr<const Recycled> recycledOf(const core::RowHandle &row) const;
    std::shared_ptr<const ReadEntry> readEntryOf(const core::RowHandle &row) const;
    // The task a row of the downloading, downloaded, all-tasks or recycle-bin list shows.
    std::shared_ptr<Task> taskAt(const core::GridModel &list, const core::RowHandle &row) const;
    // The file a row's object names: a task's save path, the file a bin row deletes, a read
    // entry's reading file; empty for another row.
    QString fileAt(const core::GridModel &list, const core::RowHandle &row) const;

    // Appends a new task, not started, to the downloading list.
    std::shared_ptr<Task> addDownloading(QString name, QString size, QString url, QString fileName, QString savePath);
    // Told on the GUI thread when a task of the downloading list fails.
    void setTaskFailed(std::function<void(const Task &)> taskFailed) { m_taskFailed = std::move(taskFailed); }

    // Whether a row of the all-tasks list shows a task that failed.
    bool failedInAllTasks(const core::RowHandle &row) const;

    // Reads every list file that exists. One that cannot be read leaves its list empty and is set
    // aside (core::SetAsideFiles); when it cannot be moved, that list is not written in this run.
    void LoadTaskLists();
    // Writes the downloading, all-tasks, recycle-bin and read lists (not the downloaded list).
    // Throws files::FileError at the first file that cannot be written.
    void SaveTaskLists();
    // Told why a changed list's file could not be written, once until a write succeeds again.
    void setSaveFailed(std::function<void(const std::string &why)> saveFailed) { m_saveFailed = std::move(saveFailed); }

    // Appends a task to the downloaded list as finished at finishedAt; the file is not written.
    std::shared_ptr<Task> addDowned(QString name, QString size, QString savePath, QString finishedAt);
    // Finished tasks that left the downloading list, stamped with the local time: their rows are
    // appended, then the file is written and the all-tasks list rebuilt once.
    void AddDowned(const std::vector<std::shared_ptr<Task>> &finished);
    // The all-tasks list shows the downloading tasks, then the downloaded ones.
    void RebuildAllTasks();
    // Puts a task into the recycle bin as the list it was deleted from showed it.
    void recycle(std::shared_ptr<Task> task, RecycledFrom from);
    // The recycle-bin row each list makes of one of its rows.
    void recycleDownloading(const core::RowHandle &row);
    void recycleDowned(const core::RowHandle &row);
    void recycleAllTasks(const core::RowHandle &row);
    // The bin's rows leave it, their files too when deleteFiles; the file follows by the timed save.
    void deleteRecycled(const std::vector<core::RowHandle> &rows, bool deleteFiles);

    // Removes the downloaded and downloading tasks of a name with their files.
    void DeleteTaskByName(const QString &name);
    void DeleteDownedByName(const QString &name);
    bool IsDowned(const QString &name) const;

    // The read list.
    bool IsRead(const QString &name) const;
    // Adds an entry unless one of that name exists, and writes the read list.
    void AddRead(ReadEntry entry);
    void setReadTicked(const core::RowHandle &row, bool ticked);
    void setReadSize(const core::RowHandle &row, QString size);

    void DeleteRowAndSave(core::GridModel &list, const core::RowHandle &row, const std::string &fileName);
    void ClearListAndSave(core::GridModel &list, const std::string &fileName);
    // Tasks and entries whose file is gone leave their list; the list file is not written.
    void PruneDowned();
    void PruneRead();
    // Deletes the files of the list with its tasks or entries; the list file is not written.
    void DeleteDownedFiles();
    void DeleteReadFiles();

    // Writes the list to its file, unless that file is a damaged one that could not be set aside
    // (core::SetAsideFiles::mayWrite).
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
    // An object with the row that shows it.
    template <typename T> struct Shown {
        std::shared_ptr<T> item;
        core::RowHandle row;
    };
    template <typename T>
    static std::shared_ptr<T> itemOf(const std::vector<Shown<T>> &shown, const core::RowHandle &row);

    // Shows a task's change in its downloading row.
    void show(const Task &task, Task::Change change, std::size_t workerNumber);
    // The list files hold no objects, only their cells: the objects are made again.
    void readDownloadingTasks();
    void readDownedTasks();
    void readAllTasks();
    void readRecycled();
    void readEntries();
    // Objects whose rows left the grid leave its list.
    void forgetRemoved(const core::GridModel &list);
    const std::string &iconOf(TaskStatus status) const;
    // The rows that show the objects.
    std::vector<std::string> downloadingCells(const Task &task) const;
    std::vector<std::string> downedCells(const Task &task) const;
    std::vector<std::string> allTasksCells(const Task &task) const;
    std::vector<std::string> recycledCells(const Recycled &recycled) const;
    std::vector<std::string> readCells(const ReadEntry &entry) const;
    void showRead(const Shown<ReadEntry> &entry);

    QString listPath(const std::string &fileName) const;
    // Every change of the list marks its file to be written by the next timed save.
    void saveWhenChanged(core::GridModel &list, const std::string &fileName);
    void saveChanged();
    // From the last row to the first, every row whose object matches loses its file (when
    // asked) and leaves.
    void removeRows(
        core::GridModel &list, bool deleteFiles, const std::function<bool(const core::RowHandle &)> &matches);

    QString m_dataDir;
    std::vector<std::shared_ptr<Task>> m_downloading;
    std::vector<Shown<Task>> m_downed;
    std::vector<Shown<Task>> m_allTasks;
    std::vector<Shown<Recycled>> m_recycled;
    std::vector<Shown<ReadEntry>> m_read;
    std::uint64_t m_lastTaskId = 0;
    std::function<void(const Task &)> m_taskFailed;
    std::function<bool(const core::RowHandle &)> m_stillFetched;
    QTimer m_saveTimer;
    std::set<std::pair<const core::GridModel *, std::string>> m_changed;
    std::function<void(const std::string &)> m_saveFailed;
    std::string m_lastFailure;
};

// The local date-time as "yyyy-mm-dd hh:mm:ss".
QString finishTimeText();

} // namespace downloads
