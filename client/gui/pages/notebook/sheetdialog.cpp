/*
 * Builds a practice sheet from one of three id lists handed in at construction, picked by radio
 * button, with the title and checkboxes read by options(). chooseFile leads through a file dialog
 * to writeTo. writeTo and print both start with beginWork, which fetches the items, holds Save and
 * Print and says what is under way. Each then gives the page reading to the runner, off the GUI
 * thread. Their result handlers, written and showPreview, release the buttons again. m_written
 * keeps the last saved path for the Open button.
 */
#include "client/gui/pages/notebook/sheetdialog.h"

#include "client/core/notebook/notebookstate.h"
#include "client/gui/widgets/messages.h"
#include "common/files.h"

#include <QCheckBox>
#include <QDate>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace gui {

SheetDialog::SheetDialog(
    notebook::NotebookState &state, Choices choices, QString recognitionFolder, jobs::Runner &runner, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_runner(runner)
    , m_choices(std::move(choices))
    , m_recognitionFolder(std::move(recognitionFolder))
    , m_rbSelected(new QRadioButton(QStringLiteral("选中的题目 (%1)").arg(m_choices.selected.size()), this))
    , m_rbListed(new QRadioButton(QStringLiteral("列出的题目 (%1)").arg(m_choices.listed.size()), this))
    , m_rbDue(new QRadioButton(QStringLiteral("今日到期的题目 (%1)").arg(m_choices.due.size()), this))
    , m_edtTitle(new QLineEdit(QStringLiteral("练习卷"), this))
    , m_chkWritingSpace(new QCheckBox(QStringLiteral("每题下留出作答空间"), this))
    , m_chkAnswers(new QCheckBox(QStringLiteral("含答案"), this))
    , m_lblState(new QLabel(this))
    , m_btnSave(new QPushButton(QStringLiteral("保存为PDF…"), this))
    , m_btnPrint(new QPushButton(QStringLiteral("打印…"), this))
    , m_btnOpen(new QPushButton(QStringLiteral("打开"), this))
{
    setObjectName("dlgPracticeSheet");
    setWindowTitle(QStringLiteral("生成练习卷"));
    m_rbSelected->setObjectName("rbSheetSelected");
    m_rbListed->setObjectName("rbSheetListed");
    m_rbDue->setObjectName("rbSheetDue");
    // A choice whose list is empty cannot be picked.
    m_rbSelected->setEnabled(!m_choices.selected.empty());
    m_rbListed->setEnabled(!m_choices.listed.empty());
    m_rbDue->setEnabled(!m_choices.due.empty());
    (!m_choices.selected.empty() ? m_rbSelected : !m_choices.listed.empty() ? m_rbListed : m_rbDue)->setChecked(true);
    m_edtTitle->setObjectName("edtSheetTitle");
    m_chkWritingSpace->setObjectName("chkWritingSpace");
    m_chkAnswers->setObjectName("chkSheetAnswers");
    m_lblState->setObjectName("lblSheetState");
    m_lblState->setWordWrap(true);
    m_btnSave->setObjectName("btnSaveSheet");
    m_btnPrint->setObjectName("btnPrintSheet");
    m_btnOpen->setObjectName("btnOpenSheet");
    // Open stays hidden until a sheet has been saved.
    m_btnOpen->hide();

    auto *which = new QVBoxLayout;
    which->addWidget(m_rbSelected);
    which->addWidget(m_rbListed);
    which->addWidget(m_rbDue);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("题目"), which);
    form->addRow(QStringLiteral("标题"), m_edtTitle);
    form->addRow(QString(), m_chkWritingSpace);
    form->addRow(QString(), m_chkAnswers);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnOpen);
    buttons->addStretch(1);
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnPrint);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_lblState);
    layout->addLayout(buttons);

    connect(m_btnSave, &QPushButton::clicked, this, &SheetDialog::chooseFile);
    connect(m_btnPrint, &QPushButton::clicked, this, &SheetDialog::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(
        m_btnOpen, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_written)); });
    // The width is fixed at 420; the height is whatever the layout asks for.
    resize(420, sizeHint().height());
}

// Returns a copy of the checked list; due is the fallback when neither of the first two is
// checked.
std::vector<std::int64_t> SheetDialog::chosenIds() const
{
    if (m_rbSelected->isChecked())
        return m_choices.selected;
    return m_rbListed->isChecked() ? m_choices.listed : m_choices.due;
}

void SheetDialog::chooseFile()
{
    // The suggested name is the trimmed title and today's ISO date, joined by a hyphen.
    const QString suggested =
        QStringLiteral("%1-%2.pdf").arg(m_edtTitle->text().trimmed(), QDate::currentDate().toString(Qt::ISODate));
    auto *chooser = new QFileDialog(this, QStringLiteral("保存练习卷"), suggested, QStringLiteral("PDF 文件 (*.pdf)"));
    chooser->setObjectName("dlgSaveSheet");
    // open() returns at once and the dialog deletes itself when closed. fileSelected reaches
    // writeTo only when a file is actually chosen.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setDefaultSuffix(QStringLiteral("pdf"));
    chooser->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    connect(chooser, &QFileDialog::fileSelected, this, &SheetDialog::writeTo);
    chooser->open();
}

notebook::SheetOptions SheetDialog::options() const
{
    notebook::SheetOptions options;
    const QString title = m_edtTitle->text().trimmed();
    // A blank title falls back to the default title.
    options.title = title.isEmpty() ? QStringLiteral("练习卷") : title;
    options.writingSpace = m_chkWritingSpace->isChecked();
    options.answers = m_chkAnswers->isChecked();
    return options;
}

std::optional<std::vector<notebook::Item>> SheetDialog::beginWork(const QString &doing)
{
    std::vector<notebook::Item> items = m_state.items(chosenIds());
    // With no items the method returns without changing the buttons or the state text.
    if (items.empty())
        return std::nullopt;
    m_btnSave->setEnabled(false);
    m_btnPrint->setEnabled(false);
    m_btnOpen->hide();
    // doing carries a %1 that receives the item count.
    m_lblState->setText(doing.arg(items.size()));
    return items;
}

// A sheet reads each page's text, which may need recognition: never on the GUI thread. The
// notebook's movie files stay while the client runs, and its jobs end before the notebook goes: a
// client that quits stops the reading.
void SheetDialog::writeTo(const QString &path)
{
    auto items = beginWork(QStringLiteral("正在生成 %1 道题的练习卷…"));
    if (!items)
        return;
    // The items are moved into the job, and path, options and folder are copied. The options are
    // read from the widgets here, so the job touches no widget.
    m_runner.run(
        this,
        [&book = m_state.notebook(), items = std::move(*items), path, options = options(),
            folder = m_recognitionFolder](jobs::Control &control) {
            // The cancel flag lets a stopped job cut the reading short.
            return notebook::writeSheet(
                path, notebook::sheetQuestions(book, items, folder, &control.cancelFlag()), options);
        },
        [this, path](jobs::Result<notebook::SheetOutcome> result) {
            notebook::SheetOutcome outcome;
            try {
                // value() throws the job's failure, which is caught below and turned into words.
                outcome = result.value();
                // The writer says in English why the file was not written; the person reads it in words.
                if (!outcome.written)
                    outcome.error =
                        describeFailure(files::FileError::cannotWrite(path, outcome.error.toStdString())).text;
            } catch (const std::exception &failure) {
                outcome.error = describeFailure(failure).text;
            }
            // Called on every path, so the buttons are always released.
            written(path, outcome);
        });
}

void SheetDialog::print()
{
    using Questions = std::shared_ptr<const std::vector<notebook::SheetQuestion>>;
    auto items = beginWork(QStringLiteral("正在准备 %1 道题的打印预览…"));
    if (!items)
        return;
    m_runner.run(
        this,
        [&book = m_state.notebook(), items = std::move(*items), folder = m_recognitionFolder](jobs::Control &control) {
            return Questions(std::make_shared<std::vector<notebook::SheetQuestion>>(
                notebook::sheetQuestions(book, items, folder, &control.cancelFlag())));
        },
        [this](jobs::Result<Questions> questions) {
            // A failed job hands showPreview no questions and the failure's words.
            if (questions.ok())
                showPreview(questions.value(), {});
            else
                showPreview(nullptr, describeFailure(questions.failure()).text);
        });
}

void SheetDialog::showPreview(
    std::shared_ptr<const std::vector<notebook::SheetQuestion>> questions, const QString &error)
{
    // The buttons are released first, on success and on failure alike.
    m_btnSave->setEnabled(true);
    m_btnPrint->setEnabled(true);
    if (!error.isEmpty()) {
        m_lblState->setText(QStringLiteral("练习卷无法打印：%1").arg(error));
        return;
    }
    m_lblState->clear();
    auto *preview = new QPrintPreviewDialog(this);
    preview->setObjectName("dlgSheetPreview");
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(QStringLiteral("打印预览 - %1").arg(options().title));
    // The preview is at least 800 by 600, or larger to match the window.
    preview->resize(window()->size().expandedTo(QSize(800, 600)));
    QPrinter *printer = preview->printer();
    // The dialog's own printer counts in screen pixels; the sheet is laid out in the printer's dots.
    printer->setResolution(QPrinter(QPrinter::HighResolution).resolution());
    printer->setPageSize(QPageSize(QPageSize::A4));
    // With no printer margins, paintSheet is handed the whole A4 page.
    printer->setPageMargins(QMarginsF());
    printer->setDocName(options().title);
    connect(preview, &QPrintPreviewDialog::paintRequested, this,
        [questions, options = options()](QPrinter *target) { notebook::paintSheet(*target, *questions, options); });
    preview->open();
}

void SheetDialog::written(const QString &path, const notebook::SheetOutcome &outcome)
{
    m_btnSave->setEnabled(true);
    m_btnPrint->setEnabled(true);
    // On failure only the words change; Open stays hidden, as beginWork left it.
    if (!outcome.written) {
        m_lblState->setText(QStringLiteral("练习卷没有生成：%1").arg(outcome.error));
        return;
    }
    m_written = path;
    m_lblState->setText(QStringLiteral("练习卷已保存（%1页）：%2").arg(outcome.pages).arg(path));
    m_btnOpen->show();
    // Emitted only after a successful write, with the page count.
    emit sheetWritten(path, outcome.pages);
}

} // namespace gui
