// The add-paper dialog: one document, or several at once, joins my papers under a leaf category
// of data/AddClass.dat. Each paper goes to the collection, which tells the page; the documents
// stay where they are.
#pragma once

#include "client/core/gridmodel.h"
#include "client/core/mypapers/collection.h"
#include "client/gui/widgets/framelessdialog.h"

#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeView;

namespace gui {

class CategoryTreeModel;

// The dialog "添加试题" of my papers.
class TuFrmAddToMyShiTi : public gui::FramelessDialog {
    Q_OBJECT
public:
    explicit TuFrmAddToMyShiTi(mypapers::Collection &collection, QWidget *parent = nullptr);

    // The browse button: runs the file dialog and takes what it returns.
    void browse();
    // Takes the files a confirmed file dialog returned (full paths, the first one shown).
    void filesChosen(const QStringList &files);
    void reset();
    // "添加": the checks, then every paper; a failed check shows its message and changes nothing.
    void add();

    QLineEdit *beViewShiTi() const { return m_beViewShiTi; }
    QCheckBox *chkBatch() const { return m_chkBatch; }
    QLineEdit *edtShiTiName() const { return m_edtShiTiName; }
    QComboBox *cbbShiTiClass() const { return m_cbbShiTiClass; }
    QLineEdit *edtSize() const { return m_edtSize; }
    QTreeView *tlAddClass() const { return m_tlAddClass; }
    CategoryTreeModel *categories() const { return m_categories; }
    const QStringList &chosenFiles() const { return m_chosenFiles; }

private:
    void buildForm();
    void addPapers(const QString &kind, const QString &codes);
    std::optional<mypapers::Category> focusedCategory() const;

    mypapers::Collection &m_collection;
    QStringList m_chosenFiles;
    CategoryTreeModel *m_categories;
    QLineEdit *m_beViewShiTi = nullptr;
    QCheckBox *m_chkBatch = nullptr;
    QLineEdit *m_edtShiTiName = nullptr;
    QComboBox *m_cbbShiTiClass = nullptr;
    QLineEdit *m_edtSize = nullptr;
    QTreeView *m_tlAddClass = nullptr;
};

} // namespace gui
