/*
 * The reader page shows a paper's movie in the player. When the movie is not on disk, it is
 * fetched into the reading folder first. On the paper shown, the page offers print, PDF export,
 * capture of questions into the notebook, answers and mock exams. Each movie becomes a
 * ReaderDocument through setDocument. setDocument resets the per-document caches and raises
 * m_documentNumber, so replies meant for an earlier document are dropped. prepareAnswerSheet
 * fetches and reads the answer sheet once per document, and answerSheetReady hands it both to the
 * capture dialog and to a running ExamFlow. While an exam runs, refusedDuringExam holds back
 * leaving the paper, answers and capture.
 */
#include "client/gui/pages/reader/frmread.h"

#include "client/core/downloads/downnames.h"
#include "client/core/downloads/downswf.h"
#include "client/core/pagerequests.h"
#include "client/core/paperref.h"
#include "client/core/reader/readernames.h"
#include "client/gui/dialogs/frmdownswftips.h"
#include "client/gui/pages/reader/addtonotebookdialog.h"
#include "client/gui/pages/reader/answercard.h"
#include "client/gui/pages/reader/examflow.h"
#include "client/gui/pages/reader/exportpdfdialog.h"
#include "client/gui/pages/reader/paperexport.h"
#include "client/gui/pages/reader/paperprinting.h"
#include "client/gui/pages/reader/readingbar.h"
#include "client/gui/pages/reader/scoresdialog.h"
#include "client/gui/widgets/messages.h"
#include "common/files.h"
#include "common/gbk.h"
#include "common/profile.h"
#include "formats/siteaddresses.h"
#include "swf/paper.h"
#include "swf/render.h"
#include "swf/wholemovie.h"
#include "swf/widget/swfplayerwidget.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace gui {

namespace {

std::string searchAddressOf(const core::Installation &installation)
{
    // A setting that is missing or empty falls back to the default search address.
    const profile::ProfileFile file(installation.readerSettingsFile());
    const std::string address = file.readString("Search", "Address", reader::kDefaultAnswerSearch);
    return address.empty() ? reader::kDefaultAnswerSearch : address;
}

} // namespace

TuFrmRead::TuFrmRead(
    core::Installation installation, core::Site site, core::PageRequests &requests, jobs::Runner &jobs, QWidget *parent)
    : QWidget(parent)
    , m_installation(std::move(installation))
    , m_site(std::move(site))
    , m_requests(requests)
    , m_jobs(jobs)
    , m_searchAddress(searchAddressOf(m_installation))
    , m_flashShiTi(new swf::PlayerWidget(this))
    , m_downSwfTips(new gui::TuFrmDownSwfTips(this))
    , m_readingBar(new ReadingBar(m_flashShiTi, this))
    , m_lblOpening(new QLabel(QStringLiteral("正在打开…"), this))
    , m_exam(
          new ExamFlow(this, m_jobs, m_requests, exam::attemptsFile(m_installation), m_installation.pageTextCacheDir()))
    , m_playerRow(new QHBoxLayout)
{
    setWindowTitle(QStringLiteral("佩姆（Pemra）试题阅读器"));
    setObjectName("frmRead");
    m_flashShiTi->setObjectName("FlashShiTi");
    m_downSwfTips->setObjectName("DownSwfTips");
    m_downSwfTips->hide();
    m_lblOpening->setObjectName("lblOpening");
    m_lblOpening->setAlignment(Qt::AlignCenter);
    m_lblOpening->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_readingBar);
    layout->addWidget(m_lblOpening);
    m_playerRow->setContentsMargins(0, 0, 0, 0);
    m_playerRow->setSpacing(0);
    m_playerRow->addWidget(m_flashShiTi, 1);
    layout->addLayout(m_playerRow, 1);
    layout->addWidget(m_downSwfTips);
    // Built before the connections below: m_pmFlashPop is the context of the right-button
    // connection, and setDocument, reached through 697, enables m_actPrint and m_actExportPdf.
    buildMenu();
    connect(m_readingBar, &ReadingBar::printRequested, this, &TuFrmRead::printPaper);
    connect(m_readingBar, &ReadingBar::exportRequested, this, &TuFrmRead::exportPdf);
    connect(m_readingBar, &ReadingBar::captureRequested, this, &TuFrmRead::startCapture);
    // Opens the item that keepInNotebook kept last.
    connect(m_readingBar, &ReadingBar::notebookRequested, this, [this] { m_requests.showNotebookItem(m_lastKept); });
    connect(m_readingBar, &ReadingBar::examRequested, this, &TuFrmRead::startExam);
    connect(m_readingBar, &ReadingBar::scoresRequested, this, &TuFrmRead::showScores);
    connect(m_exam, &ExamFlow::started, this, &TuFrmRead::examStarted);
    connect(m_exam, &ExamFlow::ended, this, &TuFrmRead::examEnded);
    connect(m_exam, &ExamFlow::answerSheetWanted, this, &TuFrmRead::giveExamTheAnswerSheet);
    connect(m_exam, &ExamFlow::note, m_readingBar, &ReadingBar::showNote);
    connect(m_exam, &ExamFlow::clockChanged, this, &TuFrmRead::examClockChanged);
    connect(m_flashShiTi, &swf::PlayerWidget::boxPicked, this, &TuFrmRead::questionPicked);
    // The bar shows the page number; the player draws its own only in full screen.
    m_flashShiTi->setPageIndicatorShown(false);
    // The player's own menu is never shown: its right-button presses open the reader's.
    connect(m_flashShiTi, &swf::PlayerWidget::rightButtonPressed, m_pmFlashPop,
        [this](const QPoint &at) { m_pmFlashPop->popup(at); });
    // The page starts on the waiting movie, with an empty paper.
    showDocument({}, reader::ReaderDocument::Shown::Waiting);
}

void TuFrmRead::buildMenu()
{
    m_pmFlashPop = new QMenu(this);
    m_pmFlashPop->setObjectName("pmFlashPop");
    connect(m_pmFlashPop->addAction(QStringLiteral("全屏模式")), &QAction::triggered, this,
        &TuFrmRead::fullScreenRequested);
    connect(m_pmFlashPop->addAction(QStringLiteral("普通模式")), &QAction::triggered, this,
        &TuFrmRead::normalModeRequested);
    m_pmFlashPop->addSeparator();
    // OpenShiTi enables it.
    m_n4 = m_pmFlashPop->addAction(QStringLiteral("下载该试题"));
    // Until a paper is shown there is nothing to download.
    m_n4->setEnabled(false);
    connect(m_n4, &QAction::triggered, this, &TuFrmRead::downloadShown);
    m_pmFlashPop->addSeparator();
    m_actPrint = m_pmFlashPop->addAction(QStringLiteral("打印"));
    // The menu shows the key; the reader answers it itself (keyPressEvent).
    m_actPrint->setShortcut(QKeySequence::Print);
    // A widget shortcut fires only while the menu has focus, so the key itself reaches
    // keyPressEvent.
    m_actPrint->setShortcutContext(Qt::WidgetShortcut);
    m_actPrint->setEnabled(false);
    connect(m_actPrint, &QAction::triggered, this, &TuFrmRead::printPaper);
    m_actExportPdf = m_pmFlashPop->addAction(QStringLiteral("导出PDF"));
    m_actExportPdf->setEnabled(false);
    connect(m_actExportPdf, &QAction::triggered, this, &TuFrmRead::exportPdf);
    m_pmFlashPop->addSeparator();
    QAction *copy = m_pmFlashPop->addAction(QStringLiteral("复制"));
    copy->setShortcut(QKeySequence::Copy); // shown; the player answers the key itself
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, m_flashShiTi, &swf::PlayerWidget::copySelection);
    QAction *capture = m_pmFlashPop->addAction(QStringLiteral("框选题目"));
    capture->setShortcut(Qt::Key_Q); // shown; the reader answers the key itself (keyPressEvent)
    capture->setShortcutContext(Qt::WidgetShortcut);
    connect(capture, &QAction::triggered, this, &TuFrmRead::startCapture);
    connect(m_pmFlashPop, &QMenu::aboutToShow, this, [this, copy, capture] {
        // Worked out each time the menu opens: copy needs a selection in the movie, and capture
        // needs a paper shown.
        copy->setEnabled(m_document->movie().hasSelection());
        capture->setEnabled(m_document->paperShown());
    });
}

// Ctrl+P reaches the reader from the player and the bar, in full screen too, where the bar is hidden.
void TuFrmRead::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Print)) {
        printPaper();
        return;
    }
    // Only a bare Q: Shift+Q and other combinations go on to QWidget.
    if (event->key() == Qt::Key_Q && event->modifiers() == Qt::NoModifier) {
        startCapture();
        return;
    }
    QWidget::keyPressEvent(event);
}

// In full screen the reader is a window of its own and the bar steps aside for the paper.
bool TuFrmRead::event(QEvent *event)
{
    // Taken out into a window of its own (full screen), the page hides the bar and lets the player
    // show page numbers; put back, the page reverses both.
    if (event->type() == QEvent::ParentChange) {
        m_readingBar->setVisible(!isWindow());
        m_flashShiTi->setPageIndicatorShown(isWindow());
    }
    return QWidget::event(event);
}

// A stand-in is the installation's own small movie and shows at once; a paper's movie, which
// may be long, is read on a worker while the waiting movie plays.
void TuFrmRead::showDocument(core::PaperRef paper, reader::ReaderDocument::Shown shown)
{
    // An earlier paper's load is cancelled, so that it cannot replace the document being shown
    // now.
    m_opening.cancel();
    // A Paper request first shows the waiting movie with "正在打开…"; paperLoaded then swaps in the
    // real one.
    const bool ownMovie = shown == reader::ReaderDocument::Shown::Paper;
    setDocument(std::make_unique<reader::ReaderDocument>(
        m_installation, paper, ownMovie ? reader::ReaderDocument::Shown::Waiting : shown));
    m_lblOpening->setVisible(ownMovie);
    if (!ownMovie)
        return;
    m_opening = m_jobs.run(
        this,
        [installation = m_installation, paper](
            jobs::Control &) { return reader::ReaderDocument::loadPaper(installation, paper); },
        [this, paper](jobs::Result<swf::LoadedMovie> loaded) { paperLoaded(paper, loaded); });
}

void TuFrmRead::paperLoaded(core::PaperRef paper, jobs::Result<swf::LoadedMovie> &loaded)
{
    m_lblOpening->hide();
    if (!loaded.ok()) {
        // A failed load drops the place to open at, so a later paper does not jump to it.
        m_openAt.reset();
        setDocument(std::make_unique<reader::ReaderDocument>(
            m_installation, std::move(paper), reader::ReaderDocument::Shown::Failed));
        gui::reportFailure(this, loaded.failure(), QStringLiteral("打开试题"));
        return;
    }
    setDocument(std::make_unique<reader::ReaderDocument>(std::move(paper), std::move(loaded.value())));
    // Taken and cleared in one step, so the page and words apply to this load only.
    if (const std::optional<Place> place = std::exchange(m_openAt, std::nullopt)) {
        m_flashShiTi->goToPage(place->page);
        if (!place->words.isEmpty()) {
            m_flashShiTi->openFindBar();
            m_flashShiTi->find(place->words);
        }
    }
}

void TuFrmRead::setDocument(std::unique_ptr<reader::ReaderDocument> document)
{
    m_document = std::move(document);
    // Everything cached for the former document is dropped, and the number makes the answer-sheet
    // replies still under way for it stale.
    m_pageQuestions.reset();
    // The answer sheet read for capture was the last document's.
    ++m_documentNumber;
    m_answerSheet.reset();
    m_answerSheetState = AnswerSheetState::NotAsked;
    // When recognition reads a page's text, the questions cached for that page are found again
    // from the new text.
    connect(&m_document->movie(), &swf::Document::pageTextRead, this, [this](int frame) {
        if (m_pageQuestions && m_pageQuestions->first == frame)
            m_pageQuestions.reset();
    });
    m_flashShiTi->setDocument(&m_document->movie());
    m_document->movie().play();
    const bool paperShown = m_document->paperShown();
    m_readingBar->setPaperShown(paperShown);
    m_actPrint->setEnabled(paperShown);
    m_actExportPdf->setEnabled(paperShown);
    // A pending exam or resume starts only on a real paper, not on the waiting or failed movie.
    if (paperShown)
        startPendingExam();
}

bool TuFrmRead::opening() const
{
    // The label is visible exactly while a paper's movie loads on the worker.
    return !m_lblOpening->isHidden();
}

QProgressBar *TuFrmRead::progressStrip() const
{
    return m_downSwfTips->pgDownSwf();
}

void TuFrmRead::OpenShiTi(const core::PaperRef &requested)
{
    if (refusedDuringExam(QStringLiteral("再打开其他试题")))
        return;
    // A fresh open cancels pending exams and places; examPaper, resumeExam and openPaperAt set
    // theirs after this call returns.
    m_examWhenShown = false;
    m_resumeWhenShown.reset();
    m_openAt.reset();
    // The site's naming rules work on the bytes of its names.
    const std::string fullName = gbk::fromQString(requested.fullName);
    const std::string swfName = core::SwfNameFromUrl(fullName);
    core::PaperRef paper;
    // The name is everything before the first dot: "abc.swf" gives "abc", and a name without a dot
    // is kept whole.
    paper.name = gbk::toQString(swfName.substr(0, swfName.find('.')));
    paper.fullName = requested.fullName;
    paper.docUrl = gbk::toQString(m_site.base.doc);
    paper.sizeKB = requested.sizeKB;
    paper.category = requested.category;
    m_n4->setEnabled(true);

    // A local copy is named by its absolute path; anything else lies in swf/ under its SWF name.
    const bool localPath = !fullName.empty() && fullName.front() == '/';
    const QString folder =
        localPath ? gbk::toPath(fullName.substr(0, fullName.rfind('/') + 1)) : m_installation.readingDir();
    paper.localPath = folder + gbk::toPath(swfName);
    // A plain name already in the folder is shown without fetching.
    if (files::isPlainName(swfName) && QFileInfo(paper.localPath).isFile()) {
        showDocument(std::move(paper), reader::ReaderDocument::Shown::Paper);
        return;
    }
    // A movie opened from the desktop keeps its own name, with more dots or capitals than a site's.
    if (localPath && swf::isWholeMovieFile(requested.fullName)) {
        paper.localPath = requested.fullName;
        showDocument(std::move(paper), reader::ReaderDocument::Shown::Paper);
        return;
    }
    // Otherwise the waiting movie shows while the file is fetched.
    showDocument(paper, reader::ReaderDocument::Shown::Waiting);
    fetchShiTi(paper, fullName, swfName);
}

void TuFrmRead::openPaperAt(const core::PaperRef &paper, int page, const QString &words)
{
    OpenShiTi(paper);
    // Set after OpenShiTi, which clears m_openAt; the load runs on a worker, so paperLoaded still
    // finds it.
    m_openAt = Place {page, words};
}

// The paper's SWF comes from the site into swf/, with its spaces as the site names them.
void TuFrmRead::fetchShiTi(const core::PaperRef &paper, const std::string &reference, const std::string &swfName)
{
    // Without a site there is nowhere to fetch from.
    if (!m_site.reachable()) {
        showDocument(paper, reader::ReaderDocument::Shown::Failed);
        return;
    }
    // The path is built in the site's byte form, like the SWF name.
    const std::string readPath = gbk::fromPath(m_installation.readingDir()) + swfName;
    downloads::SwfFetch fetch;
    // The address is the site's SWF base plus the SWF name of the reference, with its spaces
    // encoded.
    fetch.address =
        downloads::requestAddress(m_site.base.swf + core::SwfNameFromUrl(downloads::EncodeSpace(reference)));
    fetch.folder = m_installation.readingDir();
    fetch.name = swfName;
    fetch.accept = swf::isWholeMovieFile;
    fetch.progress = [this](std::int64_t received, std::int64_t total) { m_downSwfTips->advance(received, total); };
    // A fetch that ended, well or not, leaves no strip behind.
    fetch.finished = [this, reference, readPath, paper](bool ok) {
        m_downSwfTips->hide();
        if (!ok) {
            showDocument(paper, reader::ReaderDocument::Shown::Failed);
            return;
        }
        // The paper is shown under the name it arrived with; the read list then gets its own copy,
        // named by ReadListName.
        emit swfRead(formats::LastUrlSegment(reference));
        core::PaperRef arrived = paper;
        arrived.localPath = gbk::toPath(readPath);
        showDocument(arrived, reader::ReaderDocument::Shown::Paper);
        arrived.name = gbk::toQString(downloads::ReadListName(reference));
        m_requests.AddRead(arrived);
    };
    // A fetch that is refused at once fails like a fetch that ended badly, and no strip is shown.
    if (!m_requests.fetchReadingFile(std::move(fetch), this)) {
        showDocument(paper, reader::ReaderDocument::Shown::Failed);
        return;
    }
    m_downSwfTips->begin(0);
}

void TuFrmRead::ShowAnswer(const core::PaperRef &paper)
{
    const std::string name = gbk::fromQString(paper.name);
    const std::string fullName = gbk::fromQString(paper.fullName);
    // Nothing happens when there is no full name, when an answer is already being fetched, or
    // while an exam runs.
    if (fullName.empty() || m_answerRunning || refusedDuringExam(QStringLiteral("才能查看答案")))
        return;
    m_examWhenShown = false;
    m_resumeWhenShown.reset();
    // While the answer comes, the current paper goes back to the waiting movie.
    showDocument(m_document->paper(), reader::ReaderDocument::Shown::Waiting);
    const std::optional<std::string> answerName = reader::answerName(fullName);
    // A paper whose answer cannot be named is searched for in the browser.
    if (!answerName) {
        SearchAnswer(name);
        return;
    }
    DownAnswer(name, *answerName, paper);
}

// HEAD, then GET into swf/; the window keeps running all the while. The file is requested and
// stored under the answer's SWF name, the name OpenShiTi then looks for: an answer name
// without "." ("14swf") is the file "swf".
void TuFrmRead::DownAnswer(const std::string &name, const std::string &answerName, const core::PaperRef &paper)
{
    const std::string swfName = core::SwfNameFromUrl(answerName);
    downloads::SwfFetch fetch;
    fetch.address = downloads::requestAddress(m_site.base.swf + swfName);
    fetch.folder = m_installation.readingDir();
    fetch.name = swfName;
    fetch.accept = swf::isWholeMovieFile;
    fetch.headFirst = true;
    // The strip starts once the file's length is known, and the reading page is brought forward.
    fetch.headDone = [this](std::int64_t length) {
        m_downSwfTips->begin(length);
        m_requests.showReadPage();
    };
    fetch.progress = [this](std::int64_t received, std::int64_t total) { m_downSwfTips->advance(received, total); };
    // On failure the answer is searched for in the browser. On success it opens through OpenShiTi
    // under its answer name, with the paper's size and category, and OpenShiTi finds it in the
    // folder under the same SWF name.
    fetch.finished = [this, name, answerName, sizeKB = paper.sizeKB, category = paper.category](bool ok) {
        m_answerRunning = false;
        m_downSwfTips->hide();
        if (!ok) {
            SearchAnswer(name);
            return;
        }
        core::PaperRef answer;
        answer.fullName = gbk::toQString(answerName);
        answer.sizeKB = sizeKB;
        answer.category = category;
        OpenShiTi(answer);
    };
    // Without a site, or for a name that is no plain file name, it is as if the site had no answer.
    m_answerRunning = m_site.reachable() && m_requests.fetchReadingFile(std::move(fetch), this);
    if (!m_answerRunning)
        SearchAnswer(name);
}

void TuFrmRead::SearchAnswer(const std::string &name)
{
    // With no name there is nothing to search for.
    if (name.empty())
        return;
    // The browser's own failure to start is no concern of the reader.
    QDesktopServices::openUrl(reader::answerSearchUrl(m_searchAddress, name));
}

void TuFrmRead::downloadShown()
{
    core::PaperRef paper = m_document->paper();
    // The download list gets only the part after the last underscore.
    paper.name = gbk::toQString(downloads::afterLastUnderscore(gbk::fromQString(paper.name)));
    m_requests.AddDownload(paper);
}

QString TuFrmRead::shownTitle() const
{
    const QString name = gbk::toQString(downloads::afterLastUnderscore(gbk::fromQString(m_document->paper().name)));
    // With an empty name, the movie file's complete base name is used: "/x/paper.v2.swf" gives
    // "paper.v2".
    return name.isEmpty() ? QFileInfo(m_document->movie().path()).completeBaseName() : name;
}

// The answer sheet of the paper shown, when it lies in swf/; an answer sheet has none.
std::optional<QString> TuFrmRead::answerOnDisk() const
{
    const std::optional<std::string> answer =
        reader::answerName(formats::LastUrlSegment(gbk::fromQString(m_document->paper().fullName)));
    if (!answer)
        return std::nullopt;
    const std::string swfName = core::SwfNameFromUrl(*answer);
    const QString path = m_installation.readingDir() + gbk::toPath(swfName);
    // There is none when the name is not plain, when the file is not there, or when it is the
    // movie shown, as it is when an answer sheet itself is shown.
    if (!files::isPlainName(swfName) || !QFileInfo(path).isFile() || path == m_document->movie().path())
        return std::nullopt;
    return path;
}

void TuFrmRead::printPaper()
{
    if (!m_document->paperShown())
        return;
    // Without any printer, PDF export or a preview is offered instead.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        offerPdfInstead();
        return;
    }
    showPrintPreview();
}

void TuFrmRead::offerPdfInstead()
{
    auto *box = new QMessageBox(QMessageBox::Information, gui::applicationTitle(),
        QStringLiteral("这台电脑上没有可用的打印机，试题无法直接打印。\n"
                       "可以把试题导出为PDF文件，再在有打印机的电脑上打印；也可以先看看打印预览。"),
        QMessageBox::NoButton, this);
    box->setObjectName("msgNoPrinter");
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *toPdf = box->addButton(QStringLiteral("导出PDF"), QMessageBox::AcceptRole);
    QPushButton *preview = box->addButton(QStringLiteral("打印预览"), QMessageBox::ActionRole);
    box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(toPdf);
    // "取消" has no branch, so it only closes the box.
    connect(box, &QMessageBox::buttonClicked, this, [this, toPdf, preview](QAbstractButton *clicked) {
        if (clicked == toPdf)
            exportPdf();
        else if (clicked == preview)
            showPrintPreview();
    });
    box->open();
}

void TuFrmRead::showPrintPreview()
{
    const std::shared_ptr<const swf::Movie> movie = m_document->movie().movie();
    // With no movie loaded there is nothing to preview.
    if (!movie)
        return;
    // The current page is taken now and passed to every repaint of the preview.
    const int current = m_document->movie().page();
    auto *preview = new QPrintPreviewDialog(this);
    preview->setObjectName("dlgPrintPreview");
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(QStringLiteral("打印预览 - %1").arg(shownTitle()));
    preview->resize(window()->size() * 0.85);
    QPrinter *printer = preview->printer();
    // The dialog's own printer counts in screen pixels; sheets are laid out in the printer's own
    // dots, as by a printer made for high resolution.
    printer->setResolution(QPrinter(QPrinter::HighResolution).resolution());
    printer->setDocName(shownTitle());
    const QSizeF page = swf::pageSizeInPoints(*movie);
    // Page orientation follows the page's shape: wider than high is landscape, and a square page
    // is portrait.
    printer->setPageOrientation(page.width() > page.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    connect(preview, &QPrintPreviewDialog::paintRequested, this,
        [movie, current](QPrinter *target) { gui::printPaper(*target, *movie, current); });
    preview->open();
}

void TuFrmRead::exportPdf()
{
    if (!m_document->paperShown())
        return;
    const std::optional<QString> answer = answerOnDisk();
    // The Documents folder is used, or the home folder when it is not there.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    auto *dialog = new ExportPdfDialog(m_document->movie().pageCount(), m_document->movie().page(), answer.has_value(),
        QDir(folder).filePath(shownTitle() + QStringLiteral(".pdf")), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet path found when the dialog opened is kept with the request; choice is read when
    // the dialog is accepted.
    connect(dialog, &QDialog::accepted, this, [this, dialog, answer] { startExport(dialog->choice(), answer); });
    dialog->open();
}

void TuFrmRead::startExport(const ExportChoice &choice, const std::optional<QString> &answer)
{
    PaperExport job;
    job.path = choice.path;
    job.title = shownTitle();
    job.paper = m_document->movie().movie();
    job.paperText = m_document->movie().textReader();
    // The dialog counts pages from 1 and the export from 0: pages 3 to 7 become 2 to 6.
    job.first = choice.first - 1;
    job.last = choice.last - 1;
    // The sheet is added only when "含答案" is checked and a sheet was found on disk.
    job.answerFile = choice.withAnswer && answer ? *answer : QString();
    job.textCacheFolder = m_installation.pageTextCacheDir();
    // If the reader is gone when the export ends, the reply does nothing.
    QPointer<TuFrmRead> self(this);
    startPaperExport(m_jobs, std::move(job), this, [self, path = choice.path](const swf::PdfOutcome &outcome) {
        if (self)
            self->exportEnded(path, outcome);
    });
}

void TuFrmRead::exportEnded(const QString &path, const swf::PdfOutcome &outcome)
{
    // Success reports the pages written. An export that was stopped says nothing, and any other
    // ending is reported as a write failure. pdfExportEnded is emitted in every case.
    if (outcome.written)
        gui::showInformation(this,
            QStringLiteral("试题已导出为PDF文件（%1 页）：\n%2")
                .arg(outcome.pages)
                .arg(QDir::toNativeSeparators(path)));
    else if (!outcome.stopped)
        gui::reportFailure(
            this, files::FileError::cannotWrite(path, outcome.error.toStdString()), QStringLiteral("导出PDF文件"));
    emit pdfExportEnded(outcome);
}

void TuFrmRead::startCapture()
{
    if (!m_document->paperShown() || refusedDuringExam(QStringLiteral("才能把题目加入错题本")))
        return;
    // Questions are found in the page's whole text: a page whose glyphs or pictures only
    // recognition names is read first (showDocument finds its questions again once it has been).
    swf::Document &movie = m_document->movie();
    movie.readShownPageText();
    // The answer sheet is had and read meanwhile, so that the answer is ready when a question is taken.
    prepareAnswerSheet();
    // While the person picks, questionUnder offers the box of the question under the pointer.
    m_flashShiTi->startPicking([this](int frame, QPointF at) { return questionUnder(frame, at); });
    m_readingBar->showNote(QStringLiteral("点选或拖框，Esc 取消"));
}

const std::vector<notebook::Question> &TuFrmRead::questionsOn(int frame)
{
    // Only one page's questions are cached: another frame, or a reset, finds them again.
    if (!m_pageQuestions || m_pageQuestions->first != frame) {
        swf::Document &movie = m_document->movie();
        m_pageQuestions = std::pair(
            frame, notebook::findQuestions(movie.pageText(frame), notebook::figuresOf(*movie.movie(), frame)));
    }
    return m_pageQuestions->second;
}

std::optional<QRectF> TuFrmRead::questionUnder(int frame, QPointF at)
{
    return AddToNotebookDialog::offeredBox(questionsOn(frame), at);
}

void TuFrmRead::questionPicked(int frame, const QRectF &box)
{
    swf::Document &movie = m_document->movie();
    // When the box holds no found question this is null, and the dialog gets no number.
    const notebook::Question *question = notebook::questionIn(questionsOn(frame), box);
    notebook::NewItem item;
    item.question.push_back(notebook::NewPiece {
        movie.path(), frame, box.toAlignedRect(), notebook::textInside(movie.pageText(frame), box)});
    item.paper = shownTitle();
    item.category = m_document->paper().category;
    item.added = QDateTime::currentSecsSinceEpoch();
    auto *dialog = new AddToNotebookDialog(AddToNotebookDialog::drawn(*movie.movie(), frame, box), std::move(item),
        question ? question->number : QString(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A question taken down to the page's end goes on at the top of the next page.
    const int next = frame + 1;
    // The rest is offered only when the question reaches the page's end, the box covers it to its
    // last box, and there is a next page. On frame 4 of 5 pages, next is 5, which is not below 5,
    // so nothing is offered.
    if (question && question->reachesPageEnd && box.bottom() >= question->boxes.back().bottom()
        && next < movie.pageCount()) {
        if (const std::optional<QRectF> rest =
                notebook::carriedOver(movie.pageText(next), notebook::figuresOf(*movie.movie(), next))) {
            const QRectF piece = AddToNotebookDialog::withInkMargin(*rest);
            dialog->offerNextPage(AddToNotebookDialog::drawn(*movie.movie(), next, piece),
                notebook::NewPiece {
                    movie.path(), next, piece.toAlignedRect(), notebook::textInside(movie.pageText(next), piece)});
        }
    }
    m_captureDialog = dialog;
    // A sheet not yet ready reaches the dialog later through answerSheetReady; prepareAnswerSheet
    // does nothing while the sheet is Coming.
    switch (m_answerSheetState) {
    case AnswerSheetState::Read:
        dialog->answerSheetRead(m_answerSheet);
        break;
    case AnswerSheetState::Missing:
        dialog->noAnswerSheet();
        break;
    case AnswerSheetState::NotAsked:
    case AnswerSheetState::Coming:
        prepareAnswerSheet();
        break;
    }
    connect(dialog, &QDialog::accepted, this, [this, dialog] { keepInNotebook(dialog->item()); });
    dialog->open();
}

// The answer sheet of the paper shown, from swf/ or fetched there in the background; a paper of
// no answer sheet, or one that cannot be had, has none.
void TuFrmRead::prepareAnswerSheet()
{
    // Asked once per document; setDocument puts it back to NotAsked.
    if (m_answerSheetState != AnswerSheetState::NotAsked)
        return;
    const std::optional<std::string> answer =
        reader::answerName(formats::LastUrlSegment(gbk::fromQString(m_document->paper().fullName)));
    const std::string swfName = answer ? core::SwfNameFromUrl(*answer) : std::string();
    // Without an answer name, or with a name that is not plain, the paper counts as having no
    // sheet.
    if (!answer || !files::isPlainName(swfName)) {
        answerSheetReady(m_documentNumber, nullptr);
        return;
    }
    // Coming is set before the read or the fetch starts, so a second call returns early.
    m_answerSheetState = AnswerSheetState::Coming;
    const QString path = m_installation.readingDir() + gbk::toPath(swfName);
    if (QFileInfo(path).isFile()) {
        readAnswerSheet(path);
        return;
    }
    downloads::SwfFetch fetch;
    fetch.address = downloads::requestAddress(m_site.base.swf + swfName);
    fetch.folder = m_installation.readingDir();
    fetch.name = swfName;
    fetch.accept = swf::isWholeMovieFile;
    // The number taken at the start lets a fetch that ends after another document is shown do
    // nothing.
    fetch.finished = [this, path, number = m_documentNumber](bool ok) {
        if (number != m_documentNumber)
            return;
        if (ok)
            readAnswerSheet(path);
        else
            answerSheetReady(number, nullptr);
    };
    // Without a site, or when the fetch is refused, there is no sheet.
    if (!m_site.reachable() || !m_requests.fetchReadingFile(std::move(fetch), this))
        answerSheetReady(m_documentNumber, nullptr);
}

// Read on a worker: a long answer sheet holds up nothing.
void TuFrmRead::readAnswerSheet(const QString &path)
{
    using Sheet = std::shared_ptr<const reader::AnswerSheet>;
    // The document number is taken when the read starts, so answerSheetReady can drop a stale
    // result.
    m_jobs.run(
        this,
        [path](
            jobs::Control &) { return Sheet(std::make_shared<reader::AnswerSheet>(reader::AnswerSheet::read(path))); },
        [this, number = m_documentNumber](jobs::Result<Sheet> sheet) {
            // An answer sheet that cannot be read is one the paper does not have.
            answerSheetReady(number, sheet.ok() ? sheet.value() : nullptr);
        });
}

void TuFrmRead::answerSheetReady(unsigned documentNumber, std::shared_ptr<const reader::AnswerSheet> sheet)
{
    // The sheet belongs to an earlier document.
    if (documentNumber != m_documentNumber)
        return;
    m_answerSheet = std::move(sheet);
    m_answerSheetState = m_answerSheet ? AnswerSheetState::Read : AnswerSheetState::Missing;
    // A running exam is told too: it gets the sheet's path, or an empty path when there is none.
    if (m_exam->running())
        giveExamTheAnswerSheet();
    // The capture dialog may be closed or not yet open.
    if (!m_captureDialog)
        return;
    if (m_answerSheet)
        m_captureDialog->answerSheetRead(m_answerSheet);
    else
        m_captureDialog->noAnswerSheet();
}

void TuFrmRead::keepInNotebook(const notebook::NewItem &item)
{
    m_readingBar->showNote(QStringLiteral("正在加入错题本…"));
    m_requests.addToNotebook(item, this, [this](jobs::Result<notebook::AddOutcome> result) {
        // A failure clears the waiting note before it is reported.
        if (!result.ok()) {
            m_readingBar->showNote(QString());
            gui::reportFailure(this, result.failure(), QStringLiteral("加入错题本"));
            return;
        }
        const notebook::AddOutcome &added = result.value();
        // The notebook button opens this item.
        m_lastKept = added.id;
        m_readingBar->showNote(added.duplicate ? QStringLiteral("错题本里已有这道题") : QStringLiteral("已加入错题本"));
    });
}

// While an exam runs, what would show its answers or leave its paper waits until it is handed in.
bool TuFrmRead::refusedDuringExam(const QString &what)
{
    if (!examRunning())
        return false;
    // For example: "模拟考试中：交卷后再打开其他试题".
    m_readingBar->showNote(QStringLiteral("模拟考试中：交卷后%1").arg(what));
    return true;
}

bool TuFrmRead::examRunning() const
{
    return m_exam->running();
}

void TuFrmRead::startExam()
{
    // Only for a paper shown, and only when no exam runs.
    if (!m_document->paperShown() || examRunning())
        return;
    m_exam->offer({shownTitle(), m_document->movie().path(), m_document->paper().category});
}

void TuFrmRead::examPaper(const core::PaperRef &paper)
{
    if (refusedDuringExam(QStringLiteral("再开始新的模拟考试")))
        return;
    OpenShiTi(paper);
    // Set after OpenShiTi, which clears it; setDocument starts the exam once the paper is shown.
    m_examWhenShown = true;
}

void TuFrmRead::resumeExam(const exam::Attempt &attempt)
{
    if (examRunning())
        return;
    core::PaperRef paper;
    // The paper is opened by the source stored with the attempt.
    paper.fullName = attempt.source;
    OpenShiTi(paper);
    // Held until setDocument shows the paper, then handed to ExamFlow::resume.
    m_resumeWhenShown = attempt;
}

void TuFrmRead::startPendingExam()
{
    if (m_resumeWhenShown) {
        // A resume goes before a plain exam, and taking it clears it, so it runs once.
        const exam::Attempt attempt = *std::exchange(m_resumeWhenShown, std::nullopt);
        m_exam->resume({attempt.paper, m_document->movie().path(), m_document->paper().category}, attempt);
    } else if (std::exchange(m_examWhenShown, false)) {
        startExam();
    }
}

void TuFrmRead::giveExamTheAnswerSheet()
{
    switch (m_answerSheetState) {
    case AnswerSheetState::Read:
        m_exam->answerSheetFound(m_answerSheet->path);
        break;
    case AnswerSheetState::Missing:
        m_exam->answerSheetFound(QString());
        break;
    case AnswerSheetState::NotAsked:
    case AnswerSheetState::Coming:
        // prepareAnswerSheet ends in answerSheetReady, which calls back here while the exam runs.
        prepareAnswerSheet();
        break;
    }
}

void TuFrmRead::examStarted(exam::Session &session)
{
    // A card left from an earlier session is removed first.
    removeAnswerCard();
    m_answerCard = new AnswerCard(session, this);
    m_playerRow->addWidget(m_answerCard);
    connect(m_answerCard, &AnswerCard::questionChosen, m_flashShiTi, &swf::PlayerWidget::showBox);
    // The card's "交卷" goes to the flow, which may end the exam and remove this card while the
    // card's own click is still running.
    connect(m_answerCard, &AnswerCard::handInRequested, m_exam, &ExamFlow::handIn);
    m_answerCard->choose(m_answerCard->chosen()); // frames the first question, now that the player hears
    m_readingBar->showNote(QStringLiteral("模拟考试开始"));
}

// The card goes once its own "交卷" has returned: it may be what handed the exam in.
void TuFrmRead::removeAnswerCard()
{
    if (!m_answerCard)
        return;
    // The card is hidden and taken out of the row now, but deleted only later, once control is
    // back in the event loop.
    m_answerCard->hide();
    m_playerRow->removeWidget(m_answerCard);
    m_answerCard->deleteLater();
    m_answerCard = nullptr;
}

void TuFrmRead::examEnded()
{
    removeAnswerCard();
    // The player is given an empty box in place of the question the card had framed.
    m_flashShiTi->showBox(0, {});
    // The tray's clock text is cleared.
    emit examClockChanged(QString());
}

void TuFrmRead::showScores()
{
    // The history is read on a worker with a store of its own; the scores dialog opens only when
    // the read succeeds.
    m_jobs.run(
        this,
        [file = exam::attemptsFile(m_installation)](jobs::Control &) { return exam::AttemptStore(file).history(); },
        [this](jobs::Result<std::vector<exam::Attempt>> result) {
            if (!result.ok()) {
                reportFailure(this, result.failure(), QStringLiteral("成绩"));
                return;
            }
            auto *scores = new ScoresDialog(result.value(), this);
            scores->setAttribute(Qt::WA_DeleteOnClose);
            scores->open();
        });
}

} // namespace gui
