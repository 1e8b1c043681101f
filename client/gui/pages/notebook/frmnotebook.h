// The question notebook page "错题本": the kept questions as cards, each drawn from its paper at a
// readable size with its paper, subject, tags, note and when it is due; filters by text, subject,
// tag and due; the review of the due items, practice sheets, and moving the notebook to another
// computer. The state is the core's NotebookState; this page draws it and asks it for changes.
#pragma once

#include "client/core/notebook/notebook.h"
#include "common/jobs.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace core {
class PageRequests;
}

namespace notebook {
class NotebookState;
}

namespace gui {

class CardPictures;
class NotebookCards;

class TuFrmNotebook : public QWidget {
    Q_OBJECT
public:
    // runner: long work (card pictures, export, import) runs there. recognitionFolder: where
    // recognition keeps what it read of pages, for the sheets' text.
    TuFrmNotebook(notebook::NotebookState &state, core::PageRequests &requests, jobs::Runner &runner,
        QString recognitionFolder, QWidget *parent = nullptr);

    QListView *cards() const { return m_lvCards; }
    // The item's card, chosen and in view, the filters cleared.
    void showItem(std::int64_t id);
    std::vector<std::int64_t> selectedIds() const;

    void startReview();
    void makeSheet();
    void exportNotebook();
    void importNotebook();

protected:
    // Items fall due as time passes: the page is read again whenever it is shown.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHBoxLayout *buildFilters();
    void applyFilters();
    void fillChoices();
    void showCounts();
    QString notebookClosedText() const;
    void cardMenu(const QPoint &at);
    void openSource(std::int64_t id);
    void editItem(std::int64_t id);
    void removeItems(const std::vector<std::int64_t> &ids);
    void startExport(const QString &file);
    void startImport(const QString &file);
    void importEnded(jobs::Result<notebook::ImportOutcome> &result);

    notebook::NotebookState &m_state;
    core::PageRequests &m_requests;
    jobs::Runner &m_runner;
    QString m_recognitionFolder;
    NotebookCards *m_model;
    CardPictures *m_pictures;
    QLineEdit *m_edtFind;
    QComboBox *m_cbSubject;
    QComboBox *m_cbTag;
    QComboBox *m_cbOrder;
    QCheckBox *m_chkDueOnly;
    QPushButton *m_btnReview;
    QLabel *m_lblState;
    QListView *m_lvCards;
};

} // namespace gui
