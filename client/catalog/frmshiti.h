// The catalog page: the site's category tree on the left with paper counts, the papers of one
// list page on the right, and the commands that refresh the list cache, queue papers, open
// them in the reader and look up their answers.
#pragma once

#include "frmdowncenter.h"
#include "frmdowntips.h"
#include "frmread.h"
#include "gridmodel.h"
#include "listworkers.h"
#include "paperlist.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

class QMenu;
class QSortFilterProxyModel;
class QTreeView;

namespace settings {
class TIniFiles;
}

namespace catalog {

// The pages the catalog hands papers to; any of them may be missing.
struct CatalogPeers {
    QPointer<downloads::TuFrmDownCenter> downCenter;
    QPointer<reader::TuFrmRead> reader;
    std::function<void()> showReadPage;        // makes "阅读中心" the active page
    std::function<void()> showDownloadingList; // the download center's downloading list, shown
};

class TuFrmShiTi : public QWidget {
    Q_OBJECT
public:
    // appDir: the installation folder (GBK, ending in "/") with PMClass.pmk, list/ and data/.
    explicit TuFrmShiTi(std::string appDir = {}, QWidget *parent = nullptr);
    ~TuFrmShiTi() override;

    void SetPeers(CatalogPeers peers);

    // Loads the category file and opens the newest papers.
    void LoadCategories(settings::TIniFiles &config);
    // Shows data/newweb.dat at once, then the page at address (newest, recommended) when it
    // arrives; address is GBK.
    void ShowWebList(const std::string &address);
    // Shows the papers a search finds; address is GBK, the words as typed.
    void ShowSearchList(const std::string &address);
    // Shows the cached first list page of a category.
    void ShowCachedCategory(const std::string &categoryPath);

    // Commands of the paper list, on its focused row.
    void DownloadFocused(bool byIcon);
    void ReadFocused(bool showReadPage);
    void AnswerFocused();
    void DownloadChecked();
    void CheckAll();
    void AskServerAddress();

    // Commands of the category tree, on its focused category.
    void ExpandFocused(bool expand);
    void ExpandAll(bool expand);
    void RefreshFocusedCategory();
    void RefreshAllCategories();
    void ShowChildCount();

    // Appends the paper counts to the category names (the timer's one run).
    void RefreshCounts();

    QTreeView *tlShiTiClass() const { return m_tlShiTiClass; }
    QTreeView *tlShiTiInfo() const { return m_tlShiTiInfo; }
    shell::GridModel *categories() const { return m_categories; }
    shell::GridModel *papers() const { return m_papers; }
    QMenu *pmShiTiInfo() const { return m_pmShiTiInfo; }
    QMenu *pmShiTiClass() const { return m_pmShiTiClass; }
    downloads::TuFrmDownTips *downTips() const { return m_downTips; }

signals:
    // The counts are in the category names.
    void countsShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildCategoryTree();
    void buildPaperList();
    void buildMenus();
    void paperClicked(const QModelIndex &index);
    void categoryDoubleClicked();
    void applyCounts(const std::vector<shell::RowHandle> &leaves, const std::vector<std::size_t> &counts);
    shell::RowHandle focusedPaper() const;
    shell::RowHandle focusedCategory() const;
    bool isLeaf(const shell::RowHandle &category) const;
    std::vector<shell::RowHandle> papersInViewOrder() const;
    void queue(const shell::RowHandle &paper);
    PaperListTarget target() const;
    std::string listBase() const;

    std::string m_appDir;
    settings::TIniFiles *m_config = nullptr;
    CatalogPeers m_peers;
    SmallIcons m_icons;
    bool m_shownOnce = false;

    shell::GridModel *m_categories = nullptr;
    shell::GridModel *m_papers = nullptr;
    QSortFilterProxyModel *m_sortedPapers = nullptr;
    QTreeView *m_tlShiTiClass = nullptr;
    QTreeView *m_tlShiTiInfo = nullptr;
    QMenu *m_pmShiTiInfo = nullptr;
    QMenu *m_pmShiTiClass = nullptr;
    QTimer m_tmrRefreshCount;
    QPointer<downloads::TuFrmDownTips> m_downTips;
};

} // namespace catalog
