// The catalog page: shows catalog::Catalog, the site's category tree on the left with paper
// counts and the papers of one list page on the right, and forwards what the person does to it:
// refreshing the list cache, queuing papers, opening them in the reader, looking up answers.
#pragma once

#include "client/core/catalog/catalog.h"
#include "client/core/gridmodel.h"

#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <deque>
#include <optional>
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

class CatalogCategoryModel;
class CatalogPaperModel;

// The page "试题分类".
class TuFrmShiTi : public QWidget {
    Q_OBJECT
public:
    // Papers to download, read or look up go out through requests.
    TuFrmShiTi(catalog::Catalog &catalog, core::Configuration &config, core::PageRequests &requests,
        QWidget *parent = nullptr);
    ~TuFrmShiTi() override;

    // Loads the category file and opens the newest papers.
    void LoadCategories();
    // The start-up refresh of every leaf's list cache, once the categories are loaded; the paper
    // counts wait for it, so they show what it fetched.
    void startUpRefresh();
    // Shows data/newweb.dat, then the page at address (newest, recommended) when it arrives;
    // address is GBK.
    void ShowWebList(const std::string &address);
    // Shows the papers a search finds; address is GBK, with the words as typed. When the site
    // cannot be reached, the cached titles that hold the words are shown, and the note says so.
    void ShowSearchList(const std::string &address, const QString &words);
    // Shows the cached first list page of a category.
    void ShowCachedCategory(const std::string &categoryPath);

    // Commands of the paper list, on its focused row.
    void downloadFocused(bool byIcon);
    void readFocused(bool showReadPage);
    void answerFocused();
    void examFocused();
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

    QTreeView *tlShiTiClass() const { return m_tlShiTiClass; }
    QTreeView *tlShiTiInfo() const { return m_tlShiTiInfo; }
    CatalogCategoryModel *categories() const { return m_categories; }
    CatalogPaperModel *papers() const { return m_papers; }
    catalog::Catalog &catalog() const { return m_catalog; }
    QLabel *listNote() const { return m_lblListNote; }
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
    void showNote(bool cut);
    std::optional<std::size_t> focusedPaper() const;
    const catalog::Category *focusedCategory() const;
    std::vector<std::size_t> papersInViewOrder() const;
    void queue(const catalog::Paper &paper);
    void queueFocused(const catalog::Paper &paper, bool byIcon);
    void queueNextChecked();
    std::string listBase() const;

    catalog::Catalog &m_catalog;
    core::Configuration &m_config;
    core::PageRequests &m_requests;

    CatalogCategoryModel *m_categories = nullptr;
    CatalogPaperModel *m_papers = nullptr;
    QSortFilterProxyModel *m_sortedPapers = nullptr;
    QTreeView *m_tlShiTiClass = nullptr;
    QTreeView *m_tlShiTiInfo = nullptr;
    QLabel *m_lblListNote = nullptr;
    QMenu *m_pmShiTiInfo = nullptr;
    QMenu *m_pmShiTiClass = nullptr;
    QTimer m_tmrRefreshCount;
    // Papers still to queue, by their place in the list shown when they were asked for, and the
    // pause between two of them.
    std::deque<std::size_t> m_checkedToQueue;
    QTimer m_tmrQueueChecked;
};

} // namespace gui
