// The dialog "导出PDF": where the PDF goes, which pages of the paper, and whether its answer
// sheet follows them ("含答案"), offered when the answer sheet is on disk.
#pragma once

#include "client/gui/widgets/framelessdialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace gui {

struct ExportChoice {
    QString path;
    int first = 1, last = 1; // pages of the paper, 1-based, both included
    bool withAnswer = false;
};

class ExportPdfDialog : public gui::FramelessDialog {
    Q_OBJECT
public:
    ExportPdfDialog(int pageCount, int currentPage, bool answerOnDisk, const QString &suggestedPath, QWidget *parent);

    ExportChoice choice() const;

private:
    void browse();
    void confirm();

    const int m_pageCount;
    QLineEdit *m_edtPdfFile;
    QRadioButton *m_rbAllPages;
    QRadioButton *m_rbPageRange;
    QSpinBox *m_spnFrom;
    QSpinBox *m_spnTo;
    QCheckBox *m_chkWithAnswer;
};

// The path with ".pdf" at its end.
QString withPdfSuffix(const QString &path);

} // namespace gui
