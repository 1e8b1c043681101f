#include "client/app/application.h"

#include "client/app/updateflow.h"
#include "client/core/exam/attempts.h"
#include "client/core/mypapers/collection.h"
#include "client/core/updates/updatecheck.h"
#include "client/core/windowrules.h"
#include "client/gui/dialogs/frmdowntips.h"
#include "client/gui/mainwindow/frmmain.h"
#include "client/gui/pages/catalog/frmshiti.h"
#include "client/gui/pages/downloads/frmdowncenter.h"
#include "client/gui/pages/mypapers/frmmyshiti.h"
#include "client/gui/pages/notebook/notebookmessages.h"
#include "client/gui/pages/reader/answercard.h"
#include "client/gui/pages/reader/frmread.h"
#include "client/gui/pages/reader/frmreadtips.h"
#include "client/gui/settings/frmsetup.h"
#include "client/gui/updates/updateprompts.h"
#include "client/gui/widgets/messages.h"
#include "client/gui/widgets/setasidebox.h"
#include "client/platform/desktop.h"
#include "client/platform/hostlookup.h"
#include "client/platform/processes.h"
#include "common/gbk.h"
#include "formats/siteaddresses.h"
#include "pmcode/pmcode.hpp"
#include "swf/wholemovie.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include <cstdlib>

namespace app {

namespace {
constexpr int kHeartbeatMs = 60000;
constexpr int kUpdateCheckMs = 1000;
} // namespace

Application::Application(Options options)
    : m_installation(std::move(options.installation))
    , m_instanceName(options.instanceName.isEmpty() ? platform::instanceServerName(gui::TuFrmMain::mainCaption())
                                                    : options.instanceName)
    , m_movie(std::move(options.movie))
    , m_config(m_installation)
    , m_presence(options.presencePort)
{
}

// However the client ends (its exit sequence, or the updater taking over), no job outlives the
// pages and the notebook its results and its reads go to.
Application::~Application()
{
    m_jobs.cancelAllAndWait();
}

bool Application::Start()
{
    if (handOverToRunningCopy())
        return false;
    m_instanceServer.listen(m_instanceName);
    StartUp();
    if (!m_movie.isEmpty())
        openMovie(m_movie);
    return true;
}

// A copy that already runs is asked to show itself, and to read the movie this copy was given;
// this copy then ends, having created and sent nothing.
bool Application::handOverToRunningCopy()
{
    return platform::CountRunning() > 1 && platform::askRunningInstanceToShow(m_instanceName, m_movie);
}

void Application::StartUp()
{
    if (m_presence.initError() != platform::PresenceSocket::InitError::None)
        gui::ask(nullptr, QMessageBox::Warning, platform::PresenceSocket::initErrorMessage(m_presence.initError()),
            QMessageBox::Ok, nullptr);
    try {
        m_config.load();
        if (m_config->FristRun)
            FirstRunSetup();
        m_site = core::Site::fromHost(pmcode::base64Decode(m_config->ServerIP));
        m_config->setSoftBase(m_site.base.soft);
        m_config->ServerListURL = m_site.base.soft;
        // The lookup runs beside the window; datagrams sent before it ends wait for its answer.
        platform::hostToIpAsync(
            m_site.host, this, [this](const std::string &address) { m_presence.setPresenceAddress(address); });

        m_mainWindow = std::make_unique<gui::TuFrmMain>(m_installation, m_site, m_config);
        connectMainWindow();
        m_mainWindow->show();
        createViews();

        m_presence.SendPresence(presence::DatagramType::Start);
        m_presence.SendPresence(presence::DatagramType::Online);
        m_mainWindow->ShowPage(gui::TuFrmMain::Page::ShiTi);
        m_downloads->PruneDowned();
        m_downloads->PruneRead();
        gui::reportSetAsideFiles(m_mainWindow.get());
        offerUnfinishedExam();
        if (m_config->AutoRun && m_config->AutoMin)
            QTimer::singleShot(0, m_mainWindow.get(), &QWidget::showMinimized);
    } catch (const std::exception &failure) {
        gui::reportFailure(m_mainWindow.get(), failure);
    }

    m_tmrHeart.setInterval(kHeartbeatMs);
    connect(&m_tmrHeart, &QTimer::timeout, this, [this] { m_presence.SendPresence(presence::DatagramType::Online); });
    m_tmrHeart.start();
    m_tmrUpdate.setSingleShot(true);
    m_tmrUpdate.setInterval(kUpdateCheckMs);
    connect(&m_tmrUpdate, &QTimer::timeout, this, &Application::updateTimer);
    m_tmrUpdate.start();
}

void Application::FirstRunSetup()
{
    m_config->DownDirPath = gbk::fromPath(m_installation.documentsDir());
    m_config->ReadDirPath = gbk::fromPath(m_installation.readingDir());
    m_config->FristRun = false;
    platform::CreateDesktopLink(m_installation.launcher());
    m_config.save();
    m_config.load();
}

// The categories are loaded before the catalog is put into the visible window, and the refresh
// of every leaf starts from here, on the loaded tree.
void Application::createViews()
{
    m_downloads = std::make_unique<downloads::DownloadCenter>(
        m_installation, m_config, m_jobs, [this](const std::string &name) { m_presence.SendDownloaded(name); });
    m_siteCatalog = std::make_unique<catalog::Catalog>(m_installation, m_site, m_jobs);
    m_catalog = std::make_unique<gui::TuFrmShiTi>(*m_siteCatalog, m_config, *this);
    m_catalog->LoadCategories();
    m_downCenter = std::make_unique<gui::TuFrmDownCenter>(*m_downloads, *this);
    m_read = std::make_unique<gui::TuFrmRead>(m_installation, m_site, *this, m_jobs);
    connect(m_read.get(), &gui::TuFrmRead::fullScreenRequested, m_mainWindow.get(), &gui::TuFrmMain::EnterFullScreen);
    connect(m_read.get(), &gui::TuFrmRead::normalModeRequested, m_mainWindow.get(), &gui::TuFrmMain::returnReader);
    connect(m_read.get(), &gui::TuFrmRead::examClockChanged, m_mainWindow.get(), &gui::TuFrmMain::showExamClock);
    connect(m_read.get(), &gui::TuFrmRead::swfRead, this,
        [this](const std::string &name) { m_presence.SendSwfRead(name); });
    m_myPapers = std::make_unique<mypapers::Collection>(m_installation);
    m_myShiTi = std::make_unique<gui::TuFrmMyShiTi>(*m_myPapers);
    openNotebook();
    m_mainWindow->setPages(m_catalog.get(), m_downCenter.get(), m_read.get(), m_myShiTi.get(), m_notebookPage.get());
    m_mainWindow->setNotebookDue(m_notebook->dueCount());
    m_catalog->startUpRefresh();
    m_downloads->RebuildAllTasks();
    m_downCenter->ShowTaskList(m_downloads->lists().tlDownAll);
    m_downloads->LoadTaskLists();
    m_downTips = std::make_unique<gui::TuFrmDownTips>([this] { showDownloadingList(); }, m_mainWindow.get());
    connect(m_catalog.get(), &gui::TuFrmShiTi::downloadQueuedByIcon, m_downTips.get(), &gui::TuFrmDownTips::showNotice);
    startPaperIndex();
}

// The notebook opens on a worker (its check reads the whole file): the window shows at once, and
// its page says that the notebook is opening until it is.
void Application::openNotebook()
{
    m_notebook = std::make_unique<notebook::NotebookState>(
        notebook::Places::ofInstallation(m_installation), notebook::NotebookState::OpenLater {});
    connect(m_notebook.get(), &notebook::NotebookState::opened, this, &Application::notebookOpened);
    m_notebook->openInBackground(m_jobs);
    m_notebookPage =
        std::make_unique<gui::TuFrmNotebook>(*m_notebook, *this, m_jobs, m_installation.pageTextCacheDir());
    connect(m_notebook.get(), &notebook::NotebookState::itemsChanged, this, [this] {
        if (m_mainWindow)
            m_mainWindow->setNotebookDue(m_notebook->dueCount());
    });
}

// A notebook restored from its copy, begun again or not opened at all is the person's to know of.
void Application::notebookOpened()
{
    if (const std::exception_ptr failure = m_notebook->openFailure()) {
        gui::reportFailure(m_mainWindow.get(), failure, QStringLiteral("打开错题本"));
        return;
    }
    if (const gui::FailureText report = gui::notebookOpenText(m_notebook->openReport()); !report.text.isEmpty())
        gui::showInformation(m_mainWindow.get(), report.text);
}

// The index scans in the background from the start; papers that arrive or leave while the client
// runs are read again at once.
void Application::startPaperIndex()
{
    m_localSearch = std::make_unique<search::LocalSearch>(indexedPlaces(), m_jobs);
    m_localResults = std::make_unique<gui::TuFrmLocalSearch>(*m_localSearch, *this);
    m_mainWindow->setSearchPanel(m_localResults.get());
    connect(m_mainWindow.get(), &gui::TuFrmMain::localSearchTyped, m_localSearch.get(), &search::LocalSearch::setWords);
    makePaperIndex();
    // A download folder chosen in the settings is the index's from then on, not from the next start.
    connect(&m_config, &core::Configuration::changed, this, [this] {
        if (m_paperIndex && m_config->DownDirPath != m_indexedDownDir)
            makePaperIndex();
    });
}

search::Places Application::indexedPlaces() const
{
    return search::Places::withDownloadDir(m_installation, m_config->DownDirPath);
}

void Application::makePaperIndex()
{
    // The old index's threads end before the new one opens the database.
    m_paperIndex.reset();
    m_indexedDownDir = m_config->DownDirPath;
    m_paperIndex = std::make_unique<search::PaperIndex>(indexedPlaces());
    search::PaperIndex *index = m_paperIndex.get();
    search::LocalSearch *local = m_localSearch.get();
    connect(index, &search::PaperIndex::progress, local, &search::LocalSearch::setProgress);
    connect(index, &search::PaperIndex::completed, local, &search::LocalSearch::setComplete);
    connect(index, &search::PaperIndex::changed, local, &search::LocalSearch::refresh);
    connect(m_downloads.get(), &downloads::DownloadCenter::downloadFinished, index,
        [index](const QString &, const QString &path) { index->noteFile(path); });
    connect(m_downloads.get(), &downloads::DownloadCenter::readingFileFetched, index, &search::PaperIndex::noteFile);
    connect(
        &mypapers::ListEvents::instance(), &mypapers::ListEvents::listWritten, index, &search::PaperIndex::noteFile);
    connect(m_notebook.get(), &notebook::NotebookState::notebookChanged, index,
        [this, index] { index->noteFile(m_installation.notebookFile()); });
    index->scan();
}

// The pages go before the window that shows them, and every job before the pages its results go
// to; the download core stays until the end and cancels its own transfers as it goes.
void Application::destroyViews()
{
    m_jobs.cancelAllAndWait();
    m_localResults.reset();
    m_downTips.reset();
    m_notebookPage.reset();
    m_myShiTi.reset();
    m_read.reset();
    m_downCenter.reset();
    m_catalog.reset();
}

void Application::connectMainWindow()
{
    gui::TuFrmMain *window = m_mainWindow.get();
    connect(&m_instanceServer, &platform::InstanceServer::showRequested, window, &gui::TuFrmMain::showInstance);
    connect(&m_instanceServer, &platform::InstanceServer::openRequested, this, &Application::openMovie);
    connect(window, &gui::TuFrmMain::exitRequested, this, &Application::ExitApp);
    connect(window, &gui::TuFrmMain::searchRequested, this, &Application::search);
    connect(window, &gui::TuFrmMain::settingsRequested, this, &Application::showSetup);
    connect(window, &gui::TuFrmMain::readModePromptWanted, this, &Application::showReadModePrompt);
    connect(window, &gui::TuFrmMain::startAllRequested, this, [this] {
        if (m_downloads)
            m_downloads->startAll();
    });
    connect(window, &gui::TuFrmMain::pauseAllRequested, this, [this] {
        if (m_downloads)
            m_downloads->pauseAll();
    });
}

// The window goes on while the prompt is up; its answer arrives when it closes.
void Application::showReadModePrompt()
{
    auto *prompt = new gui::TuFrmReadTips(m_config, m_mainWindow.get());
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    connect(prompt, &gui::TuFrmReadTips::answered, m_mainWindow.get(), [window = m_mainWindow.get()](int mode) {
        if (mode == 1)
            window->EnterFullScreen();
    });
    prompt->show();
    emit readModePromptShown(prompt);
}

// Once per run, a second after start-up: the version check in the background, then the category
// file refresh whatever the check found, unless the client hands over to the updater.
void Application::updateTimer()
{
    m_tmrUpdate.stop();
    if (m_site.host.empty())
        return;
    auto *flow = new app::UpdateFlow(m_installation, m_jobs, m_mainWindow.get());
    connect(flow, &app::UpdateFlow::checked, this, [this] { m_siteCatalog->refreshCategoryFile(m_site.base.update); });
    // The updater takes over: the client ends without its exit sequence.
    connect(flow, &app::UpdateFlow::updaterStarted, this, [] { QCoreApplication::quit(); });
    flow->check(m_site.base.update, [this] { return app::UpdateSettings {m_config->AutoUpdate, m_config->AtoUpdate}; });
}

void Application::search(const QString &words)
{
    if (!m_catalog)
        return;
    const std::string typed = gbk::fromQString(words);
    if (!typed.empty())
        m_catalog->ShowSearchList(
            m_site.base.soft + std::string(formats::kSearchPage) + std::string(formats::kSearchQuery) + typed, words);
    else
        m_catalog->ShowWebList(m_site.base.soft + std::string(formats::kNewestListPage));
}

void Application::ExitApp()
{
    core::runExitSequence([this] {
        if (m_downloads) {
            m_downloads->deleteFilesAtExit(m_config->IsSaveFile, m_config->CloseDelFile);
            m_downloads->SaveTaskLists();
        }
        destroyViews();
        m_presence.SendPresence(presence::DatagramType::Exit);
        if (m_mainWindow)
            m_mainWindow->close();
    });
}

void Application::OpenListPage(const std::string &address)
{
    if (m_catalog)
        m_catalog->ShowWebList(address);
    if (m_mainWindow)
        m_mainWindow->ShowPage(gui::TuFrmMain::Page::ShiTi);
}

void Application::openMovie(const QString &path)
{
    if (!m_read)
        return;
    if (!swf::isWholeMovieFile(path)) {
        gui::ask(m_mainWindow.get(), QMessageBox::Warning,
            QStringLiteral("无法阅读“%1”：该文件不存在、无法读取，或不是完整的 SWF 试题文件。").arg(path),
            QMessageBox::Ok, nullptr);
        return;
    }
    core::PaperRef paper;
    paper.fullName = path;
    OpenShiTi(paper, true);
}

bool Application::IsDowned(const QString &name) const
{
    return m_downloads && m_downloads->IsDowned(name);
}

void Application::DeleteDownedByName(const QString &name)
{
    if (m_downloads)
        m_downloads->DeleteDownedByName(name);
}

void Application::AddDownload(const core::PaperRef &paper)
{
    if (m_downloads)
        m_downloads->AddDownload(paper);
}

void Application::showDownloadingList()
{
    if (m_mainWindow)
        m_mainWindow->ShowPage(gui::TuFrmMain::Page::DownLoadCenter);
    if (m_downCenter)
        m_downCenter->ShowTaskList(m_downloads->lists().tlDownLoading);
}

void Application::AddRead(const core::PaperRef &paper)
{
    if (m_downloads)
        m_downloads->AddRead(paper);
}

bool Application::fetchReadingFile(downloads::SwfFetch fetch, QObject *receiver)
{
    return m_downloads && m_downloads->fetchReadingFile(std::move(fetch), receiver);
}

// Hashing and copying a paper's movie takes long for a large paper: it runs on a worker, and only
// the item's short transaction here.
void Application::addToNotebook(const notebook::NewItem &item, QObject *receiver, AddedToNotebook added)
{
    if (const std::exception_ptr failure = m_notebook->openFailure()) {
        added(jobs::Result<notebook::AddOutcome>(failure));
        return;
    }
    m_jobs.run(
        receiver,
        [places = m_notebook->places(), item](
            jobs::Control &) { return notebook::Notebook::storeMovies(places, item); },
        [this, added = std::move(added)](jobs::Result<notebook::PreparedItem> stored) {
            try {
                added(jobs::Result<notebook::AddOutcome>(m_notebook->add(stored.value())));
            } catch (...) {
                added(jobs::Result<notebook::AddOutcome>(std::current_exception()));
            }
        });
}

void Application::showNotebookItem(std::int64_t id)
{
    if (m_mainWindow)
        m_mainWindow->ShowPage(gui::TuFrmMain::Page::Notebook);
    if (m_notebookPage)
        m_notebookPage->showItem(id);
}

void Application::showSiteList(core::SiteList list)
{
    const auto page = list == core::SiteList::Newest ? formats::kNewestListPage : formats::kBestListPage;
    OpenListPage(m_site.base.soft + std::string(page));
}

void Application::printDocument(const QString &path)
{
    gui::PrintDoc(gbk::fromPath(path), m_mainWindow.get());
}

void Application::OpenShiTi(const core::PaperRef &paper, bool showingReadPage)
{
    if (showingReadPage)
        showReadPage();
    if (m_read)
        m_read->OpenShiTi(paper);
}

void Application::showReadPage()
{
    if (m_mainWindow)
        m_mainWindow->ShowPage(gui::TuFrmMain::Page::ReadCenter);
}

void Application::ShowAnswer(const core::PaperRef &paper)
{
    if (m_read)
        m_read->ShowAnswer(paper);
}

void Application::openPaperAt(const core::PaperRef &paper, int page, const QString &words)
{
    showReadPage();
    if (m_read)
        m_read->openPaperAt(paper, page, words);
}

void Application::examPaper(const core::PaperRef &paper)
{
    showReadPage();
    if (m_read)
        m_read->examPaper(paper);
}

// A mock exam left open by a client that ended without handing it in (a crash, a power cut) is
// offered again, with the time it had left; declined, it is discarded.
void Application::offerUnfinishedExam()
{
    m_jobs.run(
        this,
        [file = exam::attemptsFile(m_installation)](jobs::Control &) {
            const exam::AttemptStore store(file);
            return std::pair(store.openReport().setAside, store.openAttempt());
        },
        [this](jobs::Result<std::pair<QString, std::optional<exam::Attempt>>> result) {
            if (!result.ok()) {
                gui::reportFailure(m_mainWindow.get(), result.failure(), QStringLiteral("模拟考试"));
                return;
            }
            // A record of attempts that could not be read was moved aside, never written over.
            if (const QString &setAside = result.value().first; !setAside.isEmpty())
                gui::showInformation(m_mainWindow.get(),
                    QStringLiteral("模拟考试的记录无法读取，已另存为 %1，从空记录继续。").arg(setAside));
            const std::optional<exam::Attempt> &left = result.value().second;
            if (!left || left->source.isEmpty())
                return;
            const QString text = QStringLiteral("上次的模拟考试《%1》还没有交卷，剩余 %2。")
                                     .arg(left->paper, gui::AnswerCard::clockText(left->timeLeftMs()).mid(3));
            gui::askBetween(m_mainWindow.get(), text, QStringLiteral("继续上次的模拟考试"), QStringLiteral("放弃"),
                [this, attempt = *left](bool resume) {
                    if (resume)
                        examAttempt(attempt);
                    else
                        discardExam(attempt.id);
                });
        });
}

void Application::examAttempt(const exam::Attempt &attempt)
{
    showReadPage();
    if (m_read)
        m_read->resumeExam(attempt);
}

void Application::discardExam(std::int64_t attempt)
{
    try {
        exam::AttemptStore(exam::attemptsFile(m_installation)).discard(attempt);
    } catch (const std::exception &failure) {
        gui::reportFailure(m_mainWindow.get(), failure, QStringLiteral("模拟考试"));
    }
}

void Application::addToMyShiTi(const core::PaperRef &paper)
{
    if (m_myShiTi)
        m_myShiTi->addDownedFile(paper);
}

void Application::showSetup()
{
    auto *setup = new gui::TuFrmSetup(
        m_installation, m_config, gbk::toQString("http://" + m_site.host + "/"), m_mainWindow.get());
    setup->setAttribute(Qt::WA_DeleteOnClose);
    connect(setup, &gui::TuFrmSetup::updateRequested, this, &Application::StartUpdater);
    setup->open();
}

// The client ends without its exit sequence: the updater replaces it. A package manager updates
// the installed layout, and the box says how.
void Application::StartUpdater()
{
    if (!m_installation.updatedByUpdater())
        gui::tellToUpdateThePackage(m_mainWindow.get(), false, {});
    else if (gui::startUpdaterOrSayWhy(m_installation, m_mainWindow.get()))
        QCoreApplication::quit();
}

} // namespace app
