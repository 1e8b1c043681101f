#include "client/app/application.h"

#include "client/app/updateflow.h"
#include "client/core/catalog/updateclasslist.h"
#include "client/core/mypapers/myshitilist.h"
#include "client/core/updates/updatecheck.h"
#include "client/core/windowrules.h"
#include "client/gui/dialogs/frmdowntips.h"
#include "client/gui/mainwindow/frmmain.h"
#include "client/gui/pages/catalog/frmshiti.h"
#include "client/gui/pages/downloads/downicons.h"
#include "client/gui/pages/downloads/frmdowncenter.h"
#include "client/gui/pages/mypapers/frmmyshiti.h"
#include "client/gui/pages/reader/frmread.h"
#include "client/gui/pages/reader/frmreadtips.h"
#include "client/gui/settings/frmsetup.h"
#include "client/gui/updates/updateprompts.h"
#include "client/gui/widgets/messages.h"
#include "client/platform/desktop.h"
#include "client/platform/hostlookup.h"
#include "client/platform/processes.h"
#include "common/gbk.h"
#include "formats/siteaddresses.h"
#include "pmcode/pmcode.hpp"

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
    : m_appDir(std::move(options.appDir))
    , m_instanceName(options.instanceName.isEmpty() ? platform::InstanceServerName(gui::TuFrmMain::MainCaption())
                                                    : options.instanceName)
    , m_config(m_appDir)
    , m_presence(options.presencePort)
{
}

Application::~Application() = default;

bool Application::Start()
{
    if (HandOverToRunningCopy())
        return false;
    m_instanceServer.listen(m_instanceName);
    StartUp();
    return true;
}

// A copy that already runs is asked to show itself; this copy then ends, having created and
// sent nothing.
bool Application::HandOverToRunningCopy()
{
    return platform::CountRunning() > 1 && platform::AskRunningInstanceToShow(m_instanceName);
}

void Application::StartUp()
{
    if (m_presence.initError() != presence::PresenceSocket::InitError::None)
        gui::Ask(nullptr, QMessageBox::Warning, presence::PresenceSocket::initErrorMessage(m_presence.initError()),
            QMessageBox::Ok, nullptr);
    try {
        m_config.load();
        if (m_config->FristRun)
            FirstRunSetup();
        m_site = core::Site::FromHost(pmcode::base64Decode(m_config->ServerIP));
        m_config->SetSoftBase(m_site.base.soft);
        m_config->ServerListURL = m_site.base.soft;
        // The lookup runs beside the window; datagrams sent before it ends wait for its answer.
        platform::HostToIPAsync(
            m_site.host, this, [this](const std::string &address) { m_presence.SetPresenceAddress(address); });

        m_mainWindow = std::make_unique<gui::TuFrmMain>(m_appDir, m_site, m_config);
        ConnectMainWindow();
        m_mainWindow->show();
        CreateViews();

        m_presence.SendPresence(presence::DatagramType::Start);
        m_presence.SendPresence(presence::DatagramType::Online);
        m_mainWindow->ShowPage(gui::TuFrmMain::Page::ShiTi);
        m_downloads->PruneDowned();
        m_downloads->PruneRead();
        if (m_config->AutoRun && m_config->AutoMin)
            QTimer::singleShot(0, m_mainWindow.get(), &QWidget::showMinimized);
    } catch (const std::exception &failure) {
        gui::ReportFailure(m_mainWindow.get(), failure);
    }

    m_tmrHeart.setInterval(kHeartbeatMs);
    connect(&m_tmrHeart, &QTimer::timeout, this, [this] { m_presence.SendPresence(presence::DatagramType::Online); });
    m_tmrHeart.start();
    m_tmrUpdate.setSingleShot(true);
    m_tmrUpdate.setInterval(kUpdateCheckMs);
    connect(&m_tmrUpdate, &QTimer::timeout, this, &Application::UpdateTimer);
    m_tmrUpdate.start();
}

void Application::FirstRunSetup()
{
    m_config->DownDirPath = m_appDir + "doc/";
    m_config->ReadDirPath = m_appDir + "swf/";
    m_config->FristRun = false;
    platform::CreateDesktopLink();
    m_config.save();
    m_config.load();
}

// The categories are loaded before the catalog is put into the visible window, and the refresh
// of every leaf starts from here, on the loaded tree.
void Application::CreateViews()
{
    m_downloads = std::make_unique<downloads::DownloadCenter>(m_appDir, m_config, downloads::MakeListIcons(),
        [this](const std::string &name) { m_presence.SendDownloaded(name); });
    m_catalog = std::make_unique<catalog::TuFrmShiTi>(m_appDir, m_site, m_config, *this);
    m_catalog->LoadCategories();
    m_downCenter = std::make_unique<downloads::TuFrmDownCenter>(*m_downloads, *this);
    m_read = std::make_unique<reader::TuFrmRead>(m_appDir, m_site, *this);
    connect(
        m_read.get(), &reader::TuFrmRead::fullScreenRequested, m_mainWindow.get(), &gui::TuFrmMain::EnterFullScreen);
    connect(m_read.get(), &reader::TuFrmRead::normalModeRequested, m_mainWindow.get(), &gui::TuFrmMain::ReturnReader);
    connect(m_read.get(), &reader::TuFrmRead::swfRead, this,
        [this](const std::string &name) { m_presence.SendSwfRead(name); });
    m_myShiTi = std::make_unique<mypapers::TuFrmMyShiTi>(m_appDir);
    m_mainWindow->SetPages(m_catalog.get(), m_downCenter.get(), m_read.get(), m_myShiTi.get());
    m_catalog->StartUpRefresh();
    m_downloads->RebuildAllTasks();
    m_downCenter->ShowTaskList(m_downloads->lists().tlDownAll);
    m_downloads->LoadTaskLists();
    m_downTips = std::make_unique<gui::TuFrmDownTips>([this] { ShowDownloadingList(); }, m_mainWindow.get());
    connect(
        m_catalog.get(), &catalog::TuFrmShiTi::downloadQueuedByIcon, m_downTips.get(), &gui::TuFrmDownTips::ShowNotice);
    StartPaperIndex();
}

// The index scans in the background from the start; papers that arrive or leave while the client
// runs are read again at once.
void Application::StartPaperIndex()
{
    const search::Places places = search::Places::withDownloadDir(m_appDir, m_config->DownDirPath);
    m_paperIndex = std::make_unique<search::PaperIndex>(places);
    m_localSearch = std::make_unique<search::LocalSearch>(places);
    m_localResults = std::make_unique<search::TuFrmLocalSearch>(*m_localSearch, *this);
    m_mainWindow->SetSearchPanel(m_localResults.get());

    search::PaperIndex *index = m_paperIndex.get();
    search::LocalSearch *local = m_localSearch.get();
    connect(index, &search::PaperIndex::progress, local, &search::LocalSearch::setProgress);
    connect(index, &search::PaperIndex::completed, local, &search::LocalSearch::setComplete);
    connect(index, &search::PaperIndex::changed, local, &search::LocalSearch::refresh);
    connect(m_mainWindow.get(), &gui::TuFrmMain::localSearchTyped, local, &search::LocalSearch::setWords);
    connect(m_downloads.get(), &downloads::DownloadCenter::downloadFinished, index,
        [index](const std::string &, const std::string &path) { index->noteFile(gbk::toPath(path)); });
    connect(m_downloads.get(), &downloads::DownloadCenter::readingFileFetched, index,
        [index](const std::string &path) { index->noteFile(gbk::toPath(path)); });
    connect(
        &mypapers::ListEvents::instance(), &mypapers::ListEvents::listWritten, index, &search::PaperIndex::noteFile);
    index->scan();
}

// The pages go before the window that shows them; the download core stays until the end, as its
// workers are stopped when the client quits.
void Application::DestroyViews()
{
    m_localResults.reset();
    m_downTips.reset();
    m_myShiTi.reset();
    m_read.reset();
    m_downCenter.reset();
    m_catalog.reset();
}

void Application::ConnectMainWindow()
{
    gui::TuFrmMain *window = m_mainWindow.get();
    connect(&m_instanceServer, &platform::InstanceServer::showRequested, window, &gui::TuFrmMain::ShowInstance);
    connect(window, &gui::TuFrmMain::exitRequested, this, &Application::ExitApp);
    connect(window, &gui::TuFrmMain::searchRequested, this, &Application::Search);
    connect(window, &gui::TuFrmMain::settingsRequested, this, &Application::ShowSetup);
    connect(window, &gui::TuFrmMain::readModePromptWanted, this, &Application::ShowReadModePrompt);
    connect(window, &gui::TuFrmMain::startAllRequested, this, [this] {
        if (m_downloads)
            m_downloads->StartAll();
    });
    connect(window, &gui::TuFrmMain::pauseAllRequested, this, [this] {
        if (m_downloads)
            m_downloads->PauseAll();
    });
}

// The window goes on while the prompt is up; its answer arrives when it closes.
void Application::ShowReadModePrompt()
{
    auto *prompt = new reader::TuFrmReadTips(m_config, m_mainWindow.get());
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    connect(prompt, &reader::TuFrmReadTips::answered, m_mainWindow.get(), [window = m_mainWindow.get()](int mode) {
        if (mode == 1)
            window->EnterFullScreen();
    });
    prompt->show();
    emit readModePromptShown(prompt);
}

// Once per run, a second after start-up: the version check in the background, then the category
// file refresh whatever the check found, unless the client hands over to the updater.
void Application::UpdateTimer()
{
    m_tmrUpdate.stop();
    if (m_site.host.empty())
        return;
    auto *flow = new updates::UpdateFlow(m_appDir, m_mainWindow.get());
    connect(flow, &updates::UpdateFlow::checked, this,
        [this] { catalog::TUpdateClassList::Start(m_site.base.update, m_appDir); });
    // The updater takes over: the client ends without its exit sequence.
    connect(flow, &updates::UpdateFlow::updaterStarted, this, [] { QCoreApplication::quit(); });
    flow->Check(m_site.base.update, [this] {
        return updates::UpdateSettings {m_config->AutoUpdate, m_config->AtoUpdate};
    });
}

void Application::Search(const QString &words)
{
    if (!m_catalog)
        return;
    const std::string typed = gbk::fromQString(words);
    if (!typed.empty())
        m_catalog->ShowSearchList(
            m_site.base.soft + std::string(formats::kSearchPage) + std::string(formats::kSearchQuery) + typed, typed);
    else
        m_catalog->ShowWebList(m_site.base.soft + std::string(formats::kNewestListPage));
}

void Application::ExitApp()
{
    core::RunExitSequence([this] {
        if (m_downloads) {
            m_downloads->DeleteFilesAtExit(m_config->IsSaveFile, m_config->CloseDelFile);
            m_downloads->SaveTaskLists();
        }
        DestroyViews();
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

bool Application::IsDowned(const std::string &name) const
{
    return m_downloads && m_downloads->IsDowned(name);
}

void Application::DeleteDownedByName(const std::string &name)
{
    if (m_downloads)
        m_downloads->DeleteDownedByName(name);
}

void Application::AddDownload(const std::string &baseAddress, int number, const std::string &name,
    const std::string &size, const std::string &fileName)
{
    if (m_downloads)
        m_downloads->AddDownload(baseAddress, number, name, size, fileName);
}

void Application::ShowDownloadingList()
{
    if (m_mainWindow)
        m_mainWindow->ShowPage(gui::TuFrmMain::Page::DownLoadCenter);
    if (m_downCenter)
        m_downCenter->ShowTaskList(m_downloads->lists().tlDownLoading);
}

void Application::AddRead(
    const std::string &name, const std::string &docUrl, const std::string &path, const std::string &size)
{
    if (m_downloads)
        m_downloads->AddRead(name, docUrl, path, size);
}

bool Application::FetchReadingFile(downloads::SwfFetch fetch, QObject *receiver)
{
    return m_downloads && m_downloads->FetchReadingFile(std::move(fetch), receiver);
}

void Application::ShowSiteList(core::SiteList list)
{
    const auto page = list == core::SiteList::Newest ? formats::kNewestListPage : formats::kBestListPage;
    OpenListPage(m_site.base.soft + std::string(page));
}

void Application::PrintDocument(const std::string &path)
{
    gui::PrintDoc(path, m_mainWindow.get());
}

void Application::OpenShiTi(const std::string &fullName, const std::string &size, bool showReadPage)
{
    if (showReadPage)
        ShowReadPage();
    if (m_read)
        m_read->OpenShiTi(fullName, size);
}

void Application::ShowReadPage()
{
    if (m_mainWindow)
        m_mainWindow->ShowPage(gui::TuFrmMain::Page::ReadCenter);
}

void Application::ShowAnswer(const std::string &name, const std::string &fullName, const std::string &size)
{
    if (m_read)
        m_read->ShowAnswer(name, fullName, size);
}

void Application::OpenPaperAt(const std::string &path, int page, const QString &words)
{
    ShowReadPage();
    if (m_read)
        m_read->OpenPaperAt(path, page, words);
}

void Application::AddToMyShiTi(const std::string &name, const std::string &size, const std::string &path)
{
    if (m_myShiTi)
        m_myShiTi->AddDownedFile(name, size, path);
}

void Application::ShowSetup()
{
    auto *setup =
        new settings::TuFrmSetup(m_appDir, m_config, gbk::toQString("http://" + m_site.host + "/"), m_mainWindow.get());
    setup->setAttribute(Qt::WA_DeleteOnClose);
    connect(setup, &settings::TuFrmSetup::updateRequested, this, &Application::StartUpdater);
    setup->open();
}

// The client ends without its exit sequence: the updater replaces it.
void Application::StartUpdater()
{
    if (updates::StartUpdaterOrSayWhy(m_appDir, m_mainWindow.get()))
        QCoreApplication::quit();
}

} // namespace app
