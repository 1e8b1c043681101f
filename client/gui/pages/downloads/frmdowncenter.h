// The download center page: the navigation tree and related software on the left, the five
// task lists on the right one at a time, their context menus and double clicks, and the two
// timers: the scheduler that moves finished tasks, and the all-tasks refresh.
#pragma once

#include "client/core/downloads/downloadtasks.h"
#include "client/core/downloads/tasklists.h"
#include "client/core/global.h"

#include <QTimer>
#include <QWidget>
#include <map>

#include <functional>
#include <memory>
#include <string>

class QHelpEvent;
class QMenu;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

namespace settings {
class TIniFiles;
}

namespace downloads {

// What the page needs from the rest of the client; the callbacks may be empty.
struct DownCenterSetup {
    std::string appDir; // the installation folder, GBK, ending in "/"
    formats::BaseAddresses base; // the site's base addresses
    settings::TIniFiles *config = nullptr; // DownDirPath is read from it at each queuing
    DownloadedSender sendDownloaded; // dgDownloaded, from worker threads
    std::function<void(const std::string &address)> openListPage; // the catalog opens a list page
    std::function<void(const std::string &reference, const std::string &size)> openShiTi; // the reader
    // Adds a finished file to my papers: kind, name, size, path, "0", key.
    std::function<void(const std::vector<std::string> &values)> addMyShiTi;
    std::function<void(const std::string &path)> printDoc; // the office suite prints a document
};

class TuFrmDownCenter : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmDownCenter(DownCenterSetup setup = {}, QWidget *parent = nullptr);
    ~TuFrmDownCenter() override;

    // The lists of this page with their operations.
    TaskLists &lists() { return *m_lists; }
    DownloadTasks &tasks() { return *m_tasks; }

    void RebuildAllTasks();
    // Shows the all-tasks list and hides the other lists.
    void ShowAllTasksList();
    void LoadTaskLists();
    void SaveTaskLists();
    // Rows whose file is gone leave the downloaded and the read list.
    void PruneDowned();
    void PruneRead();
    // Deletes the files of the downloaded and of the read list, with their rows.
    void DeleteDownedFiles();
    void DeleteReadFiles();

    // Whether the downloaded list holds a paper of this name (GBK).
    bool IsDowned(const std::string &name) const;
    // Removes every downloaded row of this name with its file, and saves the list.
    void DeleteDownedByName(const std::string &name);
    // Queues baseAddress + fileName as a new task of the downloading list and starts it.
    void AddDownload(const std::string &baseAddress, int number, const std::string &name, const std::string &size,
        const std::string &fileName);
    // A paper fetched for reading enters the read list (once per name).
    void AddRead(const std::string &name, const std::string &docUrl, const std::string &path, const std::string &size);
    // Shows the downloading list and hides the other lists.
    void ShowDownloadingList();
    // "全部开始" and "全部暂停" of the main menu.
    void StartAllTasks();
    void PauseAllTasks();

    // The views and menus, for the main window and for tests.
    QTreeView *navigation() const { return m_tlDownLeft; }
    QTreeView *relatedSoftware() const { return m_tlRecomSoft; }
    QTreeView *listView(const core::GridModel &list) const;
    QTreeView *visibleList() const;
    QMenu *menuOf(const core::GridModel &list) const;
    // The scheduler's tick and the all-tasks refresh, as their timers run them.
    void ListenTick();
    void RefreshDownAllTick();
    // A click on an item of the navigation tree, by caption.
    void Navigate(const QString &caption);

private:
    QTreeView *makeList(core::GridModel &list, const std::vector<int> &hidden);
    void buildNavigation();
    void buildRelatedSoftware();
    void buildMenus();
    QMenu *addMenu(core::GridModel &list, const std::vector<std::pair<const char *, std::function<void()>>> &entries);
    void ShowTaskList(const core::GridModel &list);
    core::RowHandle focusedRow(const core::GridModel &list) const;
    std::string downDirPath() const;
    void run(const std::function<void()> &command);
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool showFailure(QHelpEvent *event);

    // Commands, by list.
    void deleteDownloading();
    void deleteAllDownloading();
    void deleteAllTask();
    void deleteAllAllTasks();
    void deleteDowned();
    void deleteAllDowned();
    void deleteRecycled(bool all);
    void downloadRead();
    void toggleReadTicks(bool focusedOnly, bool setAll);
    void clearRead();
    void addToMyShiTi(const core::GridModel &list, int pathColumn);
    void OpenFile(const std::string &path);
    void OpenInExplorer(const std::string &path);
    void readRowClicked(const QModelIndex &index);
    void openRead(const core::RowHandle &row);

    DownCenterSetup m_setup;
    std::unique_ptr<TaskLists> m_lists;
    std::unique_ptr<DownloadTasks> m_tasks;
    QTreeView *m_tlDownLeft = nullptr;
    QTreeView *m_tlRecomSoft = nullptr;
    QStandardItemModel *m_navigation = nullptr;
    QStandardItemModel *m_software = nullptr;
    QStackedWidget *m_stack = nullptr;
    std::map<const core::GridModel *, QTreeView *> m_views;
    std::map<const core::GridModel *, QMenu *> m_menus;
    QTimer m_tmrListen;
    QTimer m_tmrRefreshDownAll;
};

} // namespace downloads
