/*
 * A PDF export form built in the body of FramelessDialog. The range spin boxes are live only while
 * "从" is picked. confirm checks the path before the dialog accepts, and the caller then reads the
 * outcome with choice().
 */
#include "client/gui/pages/reader/exportpdfdialog.h"

#include "client/gui/widgets/messages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace gui {

// Any case of ".pdf" counts: "a.PDF" stays as it is, "a" becomes "a.pdf", and "a.pdf.txt" becomes
// "a.pdf.txt.pdf".
QString withPdfSuffix(const QString &path)
{
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf");
}

ExportPdfDialog::ExportPdfDialog(
    int pageCount, int currentPage, bool answerOnDisk, const QString &suggestedPath, QWidget *parent)
    : FramelessDialog(QStringLiteral("导出PDF"), QStringLiteral("导出PDF"), QSize(460, 228), 26, parent)
    , m_pageCount(std::max(1, pageCount))
    , m_edtPdfFile(new QLineEdit(suggestedPath, body()))
    , m_rbAllPages(new QRadioButton(QStringLiteral("全部 %1 页").arg(m_pageCount), body()))
    , m_rbPageRange(new QRadioButton(QStringLiteral("从"), body()))
    , m_spnFrom(new QSpinBox(body()))
    , m_spnTo(new QSpinBox(body()))
    , m_chkWithAnswer(new QCheckBox(QStringLiteral("含答案"), body()))
{
    setObjectName("dlgExportPdf");
    m_edtPdfFile->setObjectName("edtPdfFile");
    m_rbAllPages->setObjectName("rbAllPages");
    m_rbPageRange->setObjectName("rbPageRange");
    m_spnFrom->setObjectName("spnFrom");
    m_spnTo->setObjectName("spnTo");
    m_chkWithAnswer->setObjectName("chkWithAnswer");

    m_rbAllPages->setChecked(true);
    // A range means something only when there is more than one page.
    m_rbPageRange->setEnabled(m_pageCount > 1);
    // Both spin boxes take pages 1 to m_pageCount and stay disabled until "从" is checked.
    for (QSpinBox *spin : {m_spnFrom, m_spnTo}) {
        spin->setRange(1, m_pageCount);
        spin->setMinimumWidth(64);
        spin->setEnabled(false);
    }
    // The range first runs from the current page to the end: the current page 3 of 10 gives 3 to
    // 10, and a current page 0 becomes 1.
    m_spnFrom->setValue(std::clamp(currentPage, 1, m_pageCount));
    m_spnTo->setValue(m_pageCount);
    // toggled carries the checked state, so picking "全部" disables both boxes again.
    connect(m_rbPageRange, &QRadioButton::toggled, m_spnFrom, &QSpinBox::setEnabled);
    connect(m_rbPageRange, &QRadioButton::toggled, m_spnTo, &QSpinBox::setEnabled);
    // The answer sheet follows the paper's pages in the same file, once it is on disk.
    m_chkWithAnswer->setEnabled(answerOnDisk);
    // Checked by default when the sheet is there; choice() also needs the box enabled.
    m_chkWithAnswer->setChecked(answerOnDisk);
    m_chkWithAnswer->setToolTip(answerOnDisk ? QStringLiteral("答案页接在试题页之后，在同一个文件里")
                                             : QStringLiteral("本机还没有这套试题的答案：先在试题库中点“答案”"));

    auto *browse = new QPushButton(QStringLiteral("浏览…"), body());
    browse->setObjectName("btnBrowse");
    connect(browse, &QPushButton::clicked, this, &ExportPdfDialog::browse);
    auto *range = new QHBoxLayout;
    range->addWidget(m_rbPageRange);
    range->addWidget(m_spnFrom);
    range->addWidget(new QLabel(QStringLiteral("到"), body()));
    range->addWidget(m_spnTo);
    range->addWidget(new QLabel(QStringLiteral("页"), body()));
    range->addStretch(1);

    auto *ok = new QPushButton(QStringLiteral("导出(&E)"), body());
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), body());
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ExportPdfDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *grid = new QGridLayout(body());
    grid->setContentsMargins(14, 12, 14, 10);
    grid->setVerticalSpacing(8);
    grid->addWidget(new QLabel(QStringLiteral("保存到："), body()), 0, 0);
    grid->addWidget(m_edtPdfFile, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("页码："), body()), 1, 0);
    grid->addWidget(m_rbAllPages, 1, 1, 1, 2);
    grid->addLayout(range, 2, 1, 1, 2);
    grid->addWidget(m_chkWithAnswer, 3, 1, 1, 2);
    grid->setRowStretch(4, 1);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
}

ExportChoice ExportPdfDialog::choice() const
{
    ExportChoice choice;
    // Trimmed first, then suffixed: " 卷一 " becomes "卷一.pdf".
    choice.path = withPdfSuffix(m_edtPdfFile->text().trimmed());
    // The range is put in order, so from 7 to 3 gives pages 3 to 7. "全部" gives 1 to m_pageCount.
    choice.first = m_rbPageRange->isChecked() ? std::min(m_spnFrom->value(), m_spnTo->value()) : 1;
    choice.last = m_rbPageRange->isChecked() ? std::max(m_spnFrom->value(), m_spnTo->value()) : m_pageCount;
    choice.withAnswer = m_chkWithAnswer->isEnabled() && m_chkWithAnswer->isChecked();
    return choice;
}

void ExportPdfDialog::browse()
{
    auto *chooser =
        new QFileDialog(this, QStringLiteral("导出PDF"), m_edtPdfFile->text(), QStringLiteral("PDF 文件 (*.pdf)"));
    chooser->setObjectName("dlgChoosePdfFile");
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    connect(chooser, &QFileDialog::fileSelected, this,
        [this](const QString &path) { m_edtPdfFile->setText(withPdfSuffix(path)); });
    chooser->open();
}

void ExportPdfDialog::confirm()
{
    // Tested before choice(), which would turn an empty path into ".pdf".
    if (m_edtPdfFile->text().trimmed().isEmpty()) {
        gui::showInformation(this, QStringLiteral("请填写PDF文件保存的位置。"));
        return;
    }
    const QFileInfo target(choice().path);
    // The folder must already exist: the dialog does not create it.
    if (!target.dir().exists()) {
        gui::showInformation(this, QStringLiteral("文件夹“%1”不存在。").arg(target.dir().path()));
        return;
    }
    // A new file is accepted without asking.
    if (!target.exists()) {
        accept();
        return;
    }
    // The question is asked without blocking. Only Yes accepts; No leaves the dialog open for
    // another path.
    gui::ask(this, QMessageBox::Question, QStringLiteral("“%1”已经存在，要替换它吗？").arg(target.fileName()),
        QMessageBox::Yes | QMessageBox::No, [this](QMessageBox::StandardButton answer) {
            if (answer == QMessageBox::Yes)
                accept();
        });
}

} // namespace gui
