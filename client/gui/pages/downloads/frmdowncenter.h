// The download center page: the navigation tree and related software on the left, the five
// task lists on the right one at a time, their context menus and double clicks. A view of the
// core's downloads::DownloadCenter: it shows the lists and forwards a person's commands.
#pragma once

#include "client/core/downloads/downloadcenter.h"
#include "client/core/gridmodel.h"
#include "client/core/pagerequests.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QHelpEvent;
class QMenu;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

namespace gui {

class TuFrmDownCenter : public QWidget {
    Q_OBJECT
public:
    // The entries of the navigation tree.
    enum class Entry { AllTasks, Downloading, Downed, RecycleBin, Newest, Read, Best };

    TuFrmDownCenter(downloads::DownloadCenter &center, core::PageRequests &requests, QWidget *parent = nullptr);
    ~TuFrmDownCenter() override;

    void ShowTaskList(const core::GridModel &list);
    void navigate(Entry entry);

    // The views and menus, for tests.
    QTreeView *navigation() const { return m_tlDownLeft; }
    QTreeView *relatedSoftware() const { return m_tlRecomSoft; }
    QTreeView *listView(const core::GridModel &list) const;
    QTreeView *visibleList() const;
    QMenu *menuOf(const core::GridModel &list) const;

private:
    using MenuEntries = std::vector<std::pair<const char *, std::function<void()>>>;
    QTreeView *makeList(core::GridModel &list, const std::vector<int> &hidden);
    void buildNavigation();
    void buildRelatedSoftware();
    void buildMenus();
    MenuEntries downloadingMenu();
    MenuEntries allTasksMenu();
    MenuEntries downedMenu();
    MenuEntries recycleBinMenu();
    MenuEntries readMenu();
    QMenu *addMenu(core::GridModel &list, const MenuEntries &entries);
    std::function<void()> onFocused(core::GridModel &list, std::function<void(const core::RowHandle &)> action);
    core::RowHandle focusedRow(const core::GridModel &list) const;
    void run(const std::function<void()> &command);
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool showFailure(QHelpEvent *event);

    void deleteRecycled(bool all);
    void clearRead();
    void addToMyShiTi(const core::GridModel &list);
    void openFile(const QString &path);
    void openFolder(const QString &path);
    void readRowClicked(const QModelIndex &index);
    std::optional<core::PaperRef> readPaperOf(const core::RowHandle &row) const;
    void openRead(const core::RowHandle &row);
    void examRead(const core::RowHandle &row);

    downloads::DownloadCenter &m_center;
    downloads::TaskLists &m_lists;
    core::PageRequests &m_requests;
    QTreeView *m_tlDownLeft = nullptr;
    QTreeView *m_tlRecomSoft = nullptr;
    QStandardItemModel *m_navigation = nullptr;
    QStandardItemModel *m_software = nullptr;
    QStackedWidget *m_stack = nullptr;
    std::map<const core::GridModel *, QTreeView *> m_views;
    std::map<const core::GridModel *, QMenu *> m_menus;
};

} // namespace gui
