// The my papers page: the user's own collection of paper documents, listed from
// data/MyShitiList.dat and filed under the leaf categories of data/AddClass.dat. It opens,
// prints and removes papers; it never copies, moves or deletes a document.
#pragma once

#include "client/core/gridmodel.h"
#include "client/core/mypapers/myshitilist.h"
#include "client/core/paperref.h"

#include <QWidget>

#include <string>

class QMenu;
class QPushButton;
class QTreeView;

namespace gui {

class TuFrmMyShiTi : public QWidget {
    Q_OBJECT
public:
    // Columns of the paper list: the six fields of a line, then a check box.
    enum PaperColumn {
        kKind = 0, // hidden
        kName = 1,
        kSize = 2,
        kPath = 3,
        kOrigin = 4, // hidden
        kKey = 5, // hidden
        kChoose = 6, // "True"/"False"; no command reads it
        kPaperColumns = 7,
    };

    // installation: where the list of my papers and its categories lie.
    explicit TuFrmMyShiTi(core::Installation installation, QWidget *parent = nullptr);

    // Every paper of the list file whose document exists; lines of papers whose documents are
    // gone leave the file.
    void LoadMyShiTi();
    // The category tree with the leaves that hold papers and the groups above them.
    void LoadMyClass();
    // A row for the paper unless one of that name is shown; the file is the caller's.
    void AddMyShiTi(const mypapers::MyShiTiLine &paper);
    // A finished download joins the collection: listed, written to the file, filed.
    void addDownedFile(const core::PaperRef &downed);
    // Only the papers of a leaf category. Throws files::FileError when the list file cannot be
    // read.
    void ShowClassShiTi(const core::RowHandle &category);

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
    core::GridModel *categories() const { return m_categories; }
    core::GridModel *papers() const { return m_papers; }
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
    void showPapers(const std::vector<mypapers::MyShiTiLine> &papers);
    void appendRow(const mypapers::MyShiTiLine &paper);
    core::RowHandle focusedPaper() const;
    // Runs a command; a file that cannot be read or written ends it with the standard error box.
    template <typename Command> void guarded(Command &&command);

    core::Installation m_installation;
    bool m_shownOnce = false;
    core::GridModel *m_categories = nullptr;
    core::GridModel *m_papers = nullptr;
    QTreeView *m_tlMyShiTiClass = nullptr;
    QTreeView *m_tlMyShiTi = nullptr;
    QMenu *m_pmMyShiTi = nullptr;
    QMenu *m_pmMyShiTiClass = nullptr;
};

} // namespace gui
