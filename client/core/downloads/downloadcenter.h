// The download center's state and rules, owned by the application: the five task lists and
// their files, the workers of the downloading list, the scheduler that moves finished tasks,
// the all-tasks refresh, and the fetches of reading files. The page of the same name only shows
// the lists and forwards a person's commands; the rest of the client hears what happened
// through the signals.
#pragma once

#include "client/core/downloads/downloadtasks.h"
#include "client/core/downloads/downswf.h"
#include "client/core/downloads/tasklists.h"
#include "client/core/installation.h"
#include "client/core/paperref.h"

#include <QObject>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

namespace core {
class Configuration;
}

namespace downloads {

class DownloadCenter : public QObject {
    Q_OBJECT
public:
    // installation: where the list files lie.
    // DownDirPath is read from config at each queuing. Reading files are fetched on jobs, the
    // application's runner; documents on the center's own transfer runner.
    DownloadCenter(const core::Installation &installation, const core::Configuration &config, jobs::Runner &jobs,
        DownloadedSender sendDownloaded, QObject *parent = nullptr);
    ~DownloadCenter() override; // cancels the transfers and waits for them

    // Documents fetched at once; the other queued tasks wait for a place in order.
    static constexpr int kSimultaneousDownloads = 8;

    TaskLists &lists() { return m_lists; }
    const TaskLists &lists() const { return m_lists; }
    DownloadTasks &tasks() { return m_tasks; }

    // Start-up and exit.
    void LoadTaskLists();
    void SaveTaskLists();
    void PruneDowned();
    void PruneRead();
    // The exit's clean-up: the downloaded documents and the reading files, as the settings say.
    void deleteFilesAtExit(bool deleteDowned, bool deleteRead);

    // Queues the paper's document (its docUrl followed by its fullName) into the download folder
    // under its name and size, and starts it at once.
    void AddDownload(const core::PaperRef &paper);
    // The paper's reading file (its localPath) enters the read list unless one of its name is there.
    void AddRead(const core::PaperRef &paper);
    bool IsDowned(const QString &name) const;
    void DeleteDownedByName(const QString &name);
    void startAll();
    void pauseAll();

    // The commands of the lists, on the focused row (an empty handle does nothing) or on all.
    void RestartTask(const core::RowHandle &row);
    void pauseTask(const core::RowHandle &row);
    void TogglePause(const core::RowHandle &row);
    void deleteDownloading(const core::RowHandle &row);
    void deleteAllDownloading();
    void deleteAllTask(const core::RowHandle &row);
    void deleteAllAllTasks();
    void deleteDowned(const core::RowHandle &row);
    void deleteAllDowned();
    // The recycle bin's rows leave it, their files too when deleteFiles.
    void deleteRecycled(const std::vector<core::RowHandle> &rows, bool deleteFiles);
    // The document of a read row is queued under the reading file's base name with ".doc".
    void downloadRead(const core::RowHandle &row);
    enum class Ticks { ToggleOne, TickAll, ToggleAll };
    void setReadTicks(const std::vector<core::RowHandle> &rows, Ticks how);
    void deleteRead(const core::RowHandle &row);
    void clearRead();
    void saveList(const core::GridModel &list);
    // The all-tasks list is rebuilt from the others every two seconds unless held (while its
    // menu is open).
    void RebuildAllTasks();
    void holdAllTasksRefresh(bool held);
    // What a task of the all-tasks or downloaded list gives my papers.
    static core::PaperRef documentOf(const Task &task);
    // Why the row's last worker failed; empty when it did not.
    std::string failureOf(const core::RowHandle &row) const;

    // A reading file fetched for the reader; readingFileFetched follows when it is in place.
    bool fetchReadingFile(SwfFetch fetch, QObject *receiver);

    // One tick of the scheduler (the timer runs it every second).
    void listenTick();

signals:
    void taskAdded(const QString &name);
    // A task's document is in place and the task moved to the downloaded list.
    void downloadFinished(const QString &name, const QString &path);
    void downloadFailed(const QString &name);
    void readingFileFetched(const QString &path);
    // A list file could not be written; the lists go on in memory.
    void saveFailed(const std::string &why);

private:
    void queue(const QString &baseAddress, const QString &name, const QString &size, const QString &fileName);
    std::string listFileOf(const core::GridModel &list) const;

    const core::Configuration &m_config;
    jobs::Runner &m_jobs;
    // Documents have a runner of their own: a transfer lasts as long as the document is large and
    // the site slow, and must never keep a search or a paper's opening waiting on the
    // application's runner. A paused transfer gives up its place meanwhile (jobs::Control::whileIdle).
    jobs::Runner m_transfers {kSimultaneousDownloads};
    TaskLists m_lists;
    DownloadTasks m_tasks;
    QTimer m_tmrListen;
    QTimer m_tmrRefreshDownAll;
};

} // namespace downloads
