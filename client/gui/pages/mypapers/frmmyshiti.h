// The my papers page: shows the collection (mypapers::Collection), its papers in a list and the
// categories that hold them in a tree, and forwards what the person does to it. It opens, prints
// and removes papers; it never copies, moves or deletes a document.
#pragma once

#include "client/core/gridmodel.h"
#include "client/core/mypapers/collection.h"
#include "client/core/paperref.h"

#include <QWidget>

#include <optional>

class QMenu;
class QPushButton;
class QTreeView;

namespace gui {

class CategoryTreeModel;
class PaperListModel;

// The page "我的试题".
class TuFrmMyShiTi : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmMyShiTi(mypapers::Collection &collection, QWidget *parent = nullptr);

    // Every paper of the collection whose document exists; papers whose documents are gone
    // leave it.
    void LoadMyShiTi();
    // The category tree with the leaves that hold papers and the groups above them.
    void LoadMyClass();
    // A row for the paper unless one of that name is shown.
    void AddMyShiTi(const mypapers::Paper &paper);
    // A finished download joins the collection.
    void addDownedFile(const core::PaperRef &downed);
    // Only the papers of a leaf category. Throws files::FileError when the list file cannot be
    // read.
    void ShowClassShiTi(const mypapers::Category &category);

    // Commands on the focused paper.
    void addPapers();
    void deleteFocused();
    void deleteAll();
    void openFocused();
    void openFocusedFolder();
    void printFocused();
    // Commands on the category tree.
    void expandFocused();
    void expandAll();

    QTreeView *tlMyShiTiClass() const { return m_tlMyShiTiClass; }
    QTreeView *tlMyShiTi() const { return m_tlMyShiTi; }
    CategoryTreeModel *categories() const { return m_categories; }
    PaperListModel *papers() const { return m_papers; }
    QMenu *pmMyShiTi() const { return m_pmMyShiTi; }
    QMenu *pmMyShiTiClass() const { return m_pmMyShiTiClass; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildToolbar();
    void buildCategoryTree();
    void buildPaperList();
    void buildMenus();
    void categoryDoubleClicked();
    void paperAdded(const mypapers::Paper &paper);
    std::optional<mypapers::Paper> focusedPaper() const;
    // Runs a command; a file that cannot be read or written ends it with the standard error box.
    template <typename Command> void guarded(Command &&command);

    mypapers::Collection &m_collection;
    bool m_shownOnce = false;
    CategoryTreeModel *m_categories = nullptr;
    PaperListModel *m_papers = nullptr;
    QTreeView *m_tlMyShiTiClass = nullptr;
    QTreeView *m_tlMyShiTi = nullptr;
    QMenu *m_pmMyShiTi = nullptr;
    QMenu *m_pmMyShiTiClass = nullptr;
};

} // namespace gui
