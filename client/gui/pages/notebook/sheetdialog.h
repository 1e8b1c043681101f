// "生成练习卷": a practice sheet of the items chosen, selected, listed or due, under a title the
// person writes, optionally with space to write and the answers at the end, saved as a PDF. The
// sheet is written off the GUI thread; the dialog says when it is done and where it lies.
#pragma once

#include "client/core/notebook/sheet.h"
#include "common/jobs.h"

#include <QDialog>

#include <memory>
#include <optional>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace notebook {
class NotebookState;
}

namespace gui {

class SheetDialog : public QDialog {
    Q_OBJECT
public:
    struct Choices {
        std::vector<std::int64_t> selected, listed, due;
    };

    // The sheet is read and written on runner.
    SheetDialog(notebook::NotebookState &state, Choices choices, QString recognitionFolder, jobs::Runner &runner,
        QWidget *parent = nullptr);

    // Writes the sheet of the items chosen to path, in the background.
    void writeTo(const QString &path);
    // Reads the chosen items' pages in the background, then shows the sheet in the print preview.
    void print();

signals:
    void sheetWritten(const QString &path, int pages);

private:
    void chooseFile();
    std::vector<std::int64_t> chosenIds() const;
    void written(const QString &path, const notebook::SheetOutcome &outcome);
    void showPreview(std::shared_ptr<const std::vector<notebook::SheetQuestion>> questions, const QString &error);
    notebook::SheetOptions options() const;
    // The chosen items, the buttons held and what is done said meanwhile; nothing when none is
    // chosen.
    std::optional<std::vector<notebook::Item>> beginWork(const QString &doing);

    notebook::NotebookState &m_state;
    jobs::Runner &m_runner;
    Choices m_choices;
    QString m_recognitionFolder;
    QRadioButton *m_rbSelected;
    QRadioButton *m_rbListed;
    QRadioButton *m_rbDue;
    QLineEdit *m_edtTitle;
    QCheckBox *m_chkWritingSpace;
    QCheckBox *m_chkAnswers;
    QLabel *m_lblState;
    QPushButton *m_btnSave;
    QPushButton *m_btnPrint;
    QPushButton *m_btnOpen;
    QString m_written;
};

} // namespace gui
