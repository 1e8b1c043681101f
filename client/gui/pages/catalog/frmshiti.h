// The catalog page: the site's category tree on the left with paper counts, the papers of one
// list page on the right, and the commands that refresh the list cache, queue papers, open
// them in the reader and look up their answers.
#pragma once

#include "client/core/catalog/listworkers.h"
#include "client/core/catalog/paperlist.h"
#include "client/core/global.h"
#include "client/core/gridmodel.h"
#include "client/core/installation.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <string>

class QLabel;
class QMenu;
class QSortFilterProxyModel;
class QTreeView;

namespace core {
class Configuration;
class PageRequests;
} // namespace core

namespace gui {

class CountedCategories;

class TuFrmShiTi : public QWidget {
    Q_OBJECT
public:
    // installation: where the category file, the list cache and data/ lie.
    // Papers to download, read or look up go out through requests.
    TuFrmShiTi(core::Installation installation, core::Site site, core::Configuration &config,
        core::PageRequests &requests, QWidget *parent = nullptr);
    ~TuFrmShiTi() override;

    // Loads the category file and opens the newest papers.
    void LoadCategories();
    // The start-up refresh of every leaf's list cache, once the categories are loaded; the paper
    // counts wait for it, so they show what it fetched.
    void startUpRefresh();
    // Shows data/newweb.dat, then the page at address (newest, recommended) when it arrives;
    // address is GBK.
    void ShowWebList(const std::string &address);
    // Shows the papers a search finds; address is GBK, the words as typed. When the site cannot
    // be reached, the cached titles that hold the words (GBK) are shown, and the note says so.
    void ShowSearchList(const std::string &address, const std::string &words);
    // Shows the cached first list page of a category.
    void ShowCachedCategory(const std::string &categoryPath);

    // Commands of the paper list, on its focused row.
    void downloadFocused(bool byIcon);
    void readFocused(bool showReadPage);
    void answerFocused();
    void downloadChecked();
    void checkAll();
    void askServerAddress();
    void storeServerAddress(const QString &entered);

    // Commands of the category tree, on its focused category.
    void expandFocused(bool expand);
    void expandAll(bool expand);
    void refreshFocusedCategory();
    void refreshAllCategories();
    void showChildCount();

    // Appends the paper counts to the category names: once, a second after creation or when the
    // start-up refresh ends, whichever comes later.
    void refreshCounts();

    QTreeView *tlShiTiClass() const { return m_tlShiTiClass; }
    QTreeView *tlShiTiInfo() const { return m_tlShiTiInfo; }
    core::GridModel *categories() const { return m_categories; }
    // The tree as it is shown, with the counts.
    CountedCategories *countedCategories() const { return m_countedCategories; }
    core::GridModel *papers() const { return m_papers; }
    QLabel *listNote() const { return m_lblListNote; }
    catalog::PaperListFill *paperFill() const { return m_fill; }
    QMenu *pmShiTiInfo() const { return m_pmShiTiInfo; }
    QMenu *pmShiTiClass() const { return m_pmShiTiClass; }

signals:
    // The counts are in the category names.
    void countsShown();
    // A paper was queued by its download icon and the notice is wanted.
    void downloadQueuedByIcon();

private:
    void buildCategoryTree();
    void buildPaperList();
    void buildMenus();
    void paperClicked(const QModelIndex &index);
    void categoryDoubleClicked();
    void applyCounts(const std::vector<core::RowHandle> &leaves, const std::vector<std::size_t> &counts);
    void countTimerFired();
    void startUpRefreshEnded();
    void showNote(bool cut);
    void showCachedSearch(const std::string &words, const catalog::PaperListTarget &target);
    core::RowHandle focusedPaper() const;
    core::RowHandle focusedCategory() const;
    bool isLeaf(const core::RowHandle &category) const;
    std::vector<core::RowHandle> papersInViewOrder() const;
    void queue(const core::RowHandle &paper);
    void queueFocused(const core::RowHandle &paper, bool byIcon);
    void queueNextChecked();
    // Every list shown is asked for here: what was asked for before and arrives later is dropped.
    catalog::PaperListTarget askForList();
    std::string listBase() const;

    core::Installation m_installation;
    core::Site m_site;
    core::Configuration &m_config;
    core::PageRequests &m_requests;
    catalog::SmallIcons m_icons;
    bool m_startUpRefreshRunning = false;
    bool m_countsDue = false;

    core::GridModel *m_categories = nullptr;
    CountedCategories *m_countedCategories = nullptr;
    core::GridModel *m_papers = nullptr;
    catalog::PaperListFill *m_fill = nullptr;
    QSortFilterProxyModel *m_sortedPapers = nullptr;
    QTreeView *m_tlShiTiClass = nullptr;
    QTreeView *m_tlShiTiInfo = nullptr;
    QLabel *m_lblListNote = nullptr;
    // The list shows the titles of the list cache that an offline search found.
    bool m_listFromCache = false;
    QMenu *m_pmShiTiInfo = nullptr;
    QMenu *m_pmShiTiClass = nullptr;
    QTimer m_tmrRefreshCount;
    // Ticked papers still to queue, and the pause between two of them.
    std::deque<core::RowHandle> m_checkedToQueue;
    QTimer m_tmrQueueChecked;
};

} // namespace gui
