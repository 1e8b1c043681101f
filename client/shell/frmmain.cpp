/*
 * Builds and runs the client's main window. The constructor lays out the drawn title bar, the
 * caption buttons, the four tab pages, the search box, the popup menu and the tray icon, then
 * starts the heartbeat and a one-shot update timer. The first showing goes through FormShow, which
 * looks for another running copy, starts the instance server and calls StartUp. StartUp loads the
 * configuration, fills the shared Site, and creates the page views and embeds them. The close
 * button, the exit menu item and the close prompt all lead to ExitApp, which saves the task lists,
 * frees the views and sends the Exit datagram before closing. The file-level pointer lets
 * MainWindow return the one live window.
 */
#include "frmmain.h"

#include "artwork.h"
#include "frmabout.h"
#include "frmclose.h"
#include "frmcopyright.h"
#include "frmtips.h"
#include "gbk.h"
#include "global.h"
#include "globalunit.h"
#include "hbutton.h"
#include "messages.h"
#include "titlebar.h"
#include "windowrules.h"

#include "frmdowncenter.h"
#include "frmdownswftips.h"
#include "frmmyshiti.h"
#include "frmread.h"
#include "frmreadtips.h"
#include "frmshiti.h"
#include "inifiles.h"
#include "updateclasslist.h"
#include "pmcode.hpp"
#include "updateinifiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <unistd.h>

namespace shell {

namespace {

// The title height and edge width also place the tab widget, which starts at y=36 and is inset 5
// pixels at the left, right and bottom; paintEvent draws the frame strips in that inset.
constexpr int kTitleHeight = 36;
constexpr int kEdge = 5;
constexpr QSize kCaptionButton(36, 18);
constexpr QSize kSearchBox(227, 27);
// An Online heartbeat goes out every 60 s, the category refresh is tried once 1 s after
// construction, and the reading-mode prompt is polled every 0.5 s.
constexpr int kHeartbeatMs = 60000;
constexpr int kUpdateCheckMs = 1000;
constexpr int kReadModePollMs = 500;

// Set by the constructor and cleared by the destructor only while it still points at the window
// being destroyed; MainWindow returns it.
TuFrmMain *theMainWindow = nullptr;

// Every caption button has the fixed 36x18 size and one picture from art for each of its four
// states; placeChrome positions it afterwards.
THButton *captionButton(QWidget *parent, art::CaptionKind kind)
{
    auto *button = new THButton(parent);
    button->SetPicHot(art::captionButton(kind, THButton::Normal, kCaptionButton));
    button->SetPicActive(art::captionButton(kind, THButton::Hover, kCaptionButton));
    button->SetPicDown(art::captionButton(kind, THButton::Pressed, kCaptionButton));
    button->SetPicNone(art::captionButton(kind, THButton::Disabled, kCaptionButton));
    button->resize(kCaptionButton);
    return button;
}

// Turns the UTF-8 literals in this file into QString; GBK byte strings go through gbk::toQString
// instead.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// Null before the first main window is built and after it is destroyed.
TuFrmMain *MainWindow()
{
    return theMainWindow;
}

// FormShow and FindOtherInstance both derive the instance server name from this caption, so two
// copies find each other only if they return the same text here.
QString TuFrmMain::MainCaption()
{
    return text("佩姆（Pemra）V1.0.1 海量试题下载");
}

// Creation: frameless window, ESC, the presence socket and the heartbeat.
TuFrmMain::TuFrmMain(std::string appDir, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint)
    , m_appDir(appDir.empty() ? AppDir() : std::move(appDir))
{
    theMainWindow = this;
    setObjectName("mainWindow");
    setWindowTitle(MainCaption());
    setWindowIcon(art::trayIcon());
    // Build order matters: buildTray hands m_pmPop to the tray as its context menu, so buildMenu
    // must run before it; the menu button's lambdas read m_pmPop only when clicked.
    buildTitleBar();
    buildPages();
    buildMenu();
    buildTray();

    // The shortcut is application-wide so ESC still works while the reading view is a separate
    // full-screen top-level window.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::ApplicationShortcut);
    connect(esc, &QShortcut::activated, this, &TuFrmMain::LeaveFullScreen);

    // A presence socket that failed to initialise is only reported, and the window is still built.
    if (m_presence.initError() != presence::PresenceSocket::InitError::None)
        QMessageBox::warning(nullptr, ApplicationTitle(), presence::PresenceSocket::initErrorMessage(m_presence.initError()));
    // A request from another copy (see FindOtherInstance) brings this window to the front.
    connect(&m_instanceServer, &InstanceServer::showRequested, this, &TuFrmMain::ShowInstance);

    // The heartbeat runs from construction, whether or not start-up has run yet.
    m_tmrHreat.setInterval(kHeartbeatMs);
    connect(&m_tmrHreat, &QTimer::timeout, this, [this] { m_presence.SendPresence(presence::DatagramType::Online); });
    m_tmrHreat.start();

    // Single-shot, so UpdateTimer runs at most once per process.
    m_tmrUpdate.setSingleShot(true);
    m_tmrUpdate.setInterval(kUpdateCheckMs);
    connect(&m_tmrUpdate, &QTimer::timeout, this, &TuFrmMain::UpdateTimer);
    m_tmrUpdate.start();
    // Initial size; FormShow sets the same size again before centring the window.
    resize(900, 600);
}

// Once per run, after start-up: the category file is refreshed in the background. The site
// is known only once start-up has run.
void TuFrmMain::UpdateTimer()
{
    m_tmrUpdate.stop();
    // The timer is never restarted, so if the first showing has not happened within 1 s, or the
    // decoded host is empty, this run gets no category refresh.
    if (m_startedUp && !site().host.empty())
        catalog::TUpdateClassList::Start(site().base.update, m_appDir);
}

TuFrmMain::~TuFrmMain()
{
    // FreeViews deletes through QPointer fields, so after ExitApp has already freed the views this
    // call deletes only null pointers.
    FreeViews();
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

void TuFrmMain::buildTitleBar()
{
    // The title bar spans the full width at the top; placeChrome gives it the window's width. The
    // logo ignores the mouse so that presses and double clicks on it reach the title bar beneath.
    m_img1 = new TitleBar(QString(), kTitleHeight, this);
    auto *logo = new QLabel(m_img1);
    logo->setPixmap(art::logo());
    logo->setGeometry(6, 2, 50, 32);
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLabel *label = m_img1->titleLabel();
    label->setObjectName("mainTitle");
    label->setText(text("佩姆（Pemra）V1.0.3 海量试题下载利器"));
    QFont titleFont = label->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    label->setFont(titleFont);
    label->setStyleSheet("color: white;");
    // adjustSize runs before move so the label is wide enough for the bold 16-pixel text.
    label->adjustSize();
    label->move(59, 6);
    connect(m_img1, &TitleBar::doubleClicked, this, &TuFrmMain::TitleDoubleClicked);

    // All five buttons are children of the window, not of the title bar, and placeChrome lays them
    // out right to left. Maximise and restore share one spot, and ToggleMaximize keeps only one of
    // them visible.
    m_btnMMenu = captionButton(this, art::CaptionKind::Menu);
    m_btnMMin = captionButton(this, art::CaptionKind::Minimise);
    m_btnMMax = captionButton(this, art::CaptionKind::Maximise);
    m_btnMRstore = captionButton(this, art::CaptionKind::Restore);
    m_btnMClose = captionButton(this, art::CaptionKind::Close);
    // A left click opens the menu at the middle of the button's bottom edge (18,18 on a 36x18
    // button); a right click opens it at the click point.
    connect(m_btnMMenu, &THButton::clicked, this,
            [this] { m_pmPop->popup(m_btnMMenu->mapToGlobal(QPoint(18, 18))); });
    m_btnMMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_btnMMenu, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { m_pmPop->popup(m_btnMMenu->mapToGlobal(at)); });
    connect(m_btnMMin, &THButton::clicked, this, &QWidget::showMinimized);
    connect(m_btnMMax, &THButton::clicked, this, &TuFrmMain::ToggleMaximize);
    connect(m_btnMRstore, &THButton::clicked, this, &TuFrmMain::ToggleMaximize);
    connect(m_btnMClose, &THButton::clicked, this, &TuFrmMain::CloseButtonClicked);
}

void TuFrmMain::buildPages()
{
    m_pcMain = new QTabWidget(this);
    m_pcMain->setObjectName("pcMain");
    m_pcMain->setIconSize(QSize(48, 48));
    // The filter lets eventFilter turn presses on empty tab-strip space into window drags.
    m_pcMain->tabBar()->installEventFilter(this);
    // Each entry holds the address of the member to fill, so the loop both creates a page and
    // stores it in m_tsShiTi and the others; the number picks the tab's picture from art.
    const struct {
        QWidget **page;
        const char *caption;
        int picture;
    } pages[] = {
        {&m_tsShiTi, "试题库", 3},
        {&m_tsDownLoadCenter, "下载中心", 4},
        {&m_tsReadCenter, "阅读中心", 7},
        {&m_tsMyShiTi, "我的试题", 5},
    };
    for (const auto &p : pages) {
        *p.page = new QWidget(m_pcMain);
        // Each page gets a margin-free vertical layout, which embed relies on when StartUp adds
        // the views and LeaveFullScreen relies on when it puts the reader back.
        auto *layout = new QVBoxLayout(*p.page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pcMain->addTab(*p.page, art::tabPicture(p.picture), text(p.caption));
    }

    // The search box floats over the right end of the tab strip at the position placeChrome gives
    // it; Enter and the trailing icon both run SearchClicked.
    m_beSreach = new QLineEdit(this);
    m_beSreach->setObjectName("beSreach");
    m_beSreach->resize(kSearchBox);
    QAction *search = m_beSreach->addAction(art::menuPicture(1), QLineEdit::TrailingPosition);
    connect(search, &QAction::triggered, this, &TuFrmMain::SearchClicked);
    connect(m_beSreach, &QLineEdit::returnPressed, this, &TuFrmMain::SearchClicked);
}

void TuFrmMain::buildMenu()
{
    m_pmPop = new QMenu(this);
    // Adds an action whose slot is the given lambda; a negative picture number leaves the item
    // without an icon.
    auto item = [this](const char *caption, int picture, auto action) {
        QAction *added = m_pmPop->addAction(text(caption), this, action);
        if (picture >= 0)
            added->setIcon(art::menuPicture(picture));
        return added;
    };
    item("试题中心", 1, [this] { ShowPage(m_tsShiTi); });
    item("下载中心", 14, [this] { ShowPage(m_tsDownLoadCenter); });
    item("阅读中心", 6, [this] { ShowPage(m_tsReadCenter); });
    item("我的试题", 24, [this] { ShowPage(m_tsMyShiTi); });
    m_pmPop->addSeparator();
    item("全部开始", 34, [] {});
    item("全部暂停", 36, [] {});
    m_pmPop->addSeparator();
    // The show and hide items test the current state first, so choosing the one that matches it
    // does nothing.
    item("显示主界面", -1, [this] {
        if (isHidden())
            ShowFromTray();
    });
    item("隐藏主界面", -1, [this] {
        if (isVisible())
            HideToTray();
    });
    m_pmPop->addSeparator();
    // The settings dialog is not built yet; its item is in place for it.
    item("设置", 40, [] {});
    m_pmPop->addSeparator();
    item("帮助中心", -1, [this] {
        // Opens help.CHM from the installation folder with whatever program the desktop associates
        // with that file type.
        QDesktopServices::openUrl(QUrl::fromLocalFile(gbk::toPath(m_appDir + "help.CHM")));
    });
    // The disclaimer and about dialogs are modal and live only for their exec call; the about
    // dialog receives the address built from the host that StartUp decoded.
    item("免责声明", -1, [this] { TuFrmCopyRight(this).exec(); });
    item("关于佩姆", -1, [this] { TuFrmAbout(gbk::toQString("http://" + site().host + "/"), this).exec(); });
    item("退出", -1, [this] { ExitMenuClicked(); });
}

void TuFrmMain::buildTray()
{
    m_ctlICO = new QSystemTrayIcon(art::trayIcon(), this);
    m_ctlICO->setToolTip(text("佩姆（Pemra）V1.0.3海量试题下载"));
    m_ctlICO->setContextMenu(m_pmPop);
    // Only a plain activation (Trigger) toggles between hidden-to-tray and shown; other activation
    // reasons, such as a double click, are ignored.
    connect(m_ctlICO, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        if (isVisible())
            HideToTray();
        else
            ShowFromTray();
    });
    m_ctlICO->show();
}

// Lays everything out from the current size. At 900x600: close at x=860, maximise and restore at
// 824, minimise at 788, menu at 752, all at y=4; the tab widget at (5,36) with size 890x559; the
// search box at (665,56), raised above the tabs.
void TuFrmMain::placeChrome()
{
    m_img1->setGeometry(0, 0, width(), kTitleHeight);
    int x = width() - 4 - kCaptionButton.width();
    m_btnMClose->move(x, 4);
    x -= kCaptionButton.width();
    m_btnMMax->move(x, 4);
    m_btnMRstore->move(x, 4);
    x -= kCaptionButton.width();
    m_btnMMin->move(x, 4);
    m_btnMMenu->move(x - kCaptionButton.width(), 4);
    m_pcMain->setGeometry(kEdge, kTitleHeight, width() - 2 * kEdge, height() - kTitleHeight - kEdge);
    m_beSreach->move(width() - 8 - kSearchBox.width(), 56);
    m_beSreach->raise();
}

void TuFrmMain::resizeEvent(QResizeEvent *event)
{
    // The chrome is positioned only here, so every size change, including maximise and restore,
    // lays it out again.
    placeChrome();
    QWidget::resizeEvent(event);
}

void TuFrmMain::paintEvent(QPaintEvent *)
{
    // Only the frame is painted; the title bar paints itself. At 900x600 the side strips are 5x564
    // at x=0 and x=895, and the bottom strip is 900x5 at y=595.
    QPainter painter(this);
    const QSize side(kEdge, height() - kTitleHeight);
    painter.drawPixmap(0, kTitleHeight, art::frameEdge(side));
    painter.drawPixmap(width() - kEdge, kTitleHeight, art::frameEdge(side));
    painter.drawPixmap(0, height() - kEdge, art::frameEdge(QSize(width(), kEdge)));
}

// A press on the tab strip's free area moves the window, like the title bar.
bool TuFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pcMain->tabBar() && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        // tabAt returns -1 when the point is on no tab, so only left presses on free strip space
        // start a drag; the event is passed on either way.
        if (press->button() == Qt::LeftButton && m_pcMain->tabBar()->tabAt(press->position().toPoint()) < 0)
            DragWindow(this);
    }
    return QWidget::eventFilter(watched, event);
}

void TuFrmMain::showEvent(QShowEvent *event)
{
    // Every showing calls FormShow, whose flags let only the first one do any work.
    FormShow();
    QWidget::showEvent(event);
}

// Runs once per process: a later showing comes back from the tray or the taskbar.
void TuFrmMain::FormShow()
{
    // Once the window has been hidden to the tray, a later showing never starts up. m_startedUp is
    // set before StartUp so that a show event raised during start-up returns at once.
    if (m_hiddenToTray || m_startedUp)
        return;
    m_startedUp = true;
    // More than one process with this program name means another copy is running, and
    // FindOtherInstance may end this process before it listens or sends anything.
    if (CountRunning() > 1)
        FindOtherInstance();
    m_instanceServer.listen(InstanceServerName(MainCaption()));
    resize(900, 600);
    // Centres the window on the primary screen's available area. For a 1920x1040 area the centre
    // is (959,519), and a 900x600 rect's centre is (449,299), so the window moves to (510,220).
    move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
    StartUp();
}

// A copy that already runs is asked to show itself; this copy then ends at once, having
// created and sent nothing.
void TuFrmMain::FindOtherInstance()
{
    // If no running copy answers, this process carries on as the first copy. _exit skips
    // destructors and Qt shutdown, so nothing is saved on the way out.
    if (!AskRunningInstanceToShow(InstanceServerName(MainCaption())))
        return;
    ::_exit(0);
}

void TuFrmMain::ShowInstance()
{
    // Undoes minimising and tray hiding, then raises and activates the window, in answer to
    // another copy.
    if (isMinimized())
        showNormal();
    if (isHidden())
        ShowFromTray();
    raise();
    activateWindow();
}

QWidget *TuFrmMain::embed(QWidget *view, QWidget *page)
{
    // The page must already have the layout from buildPages; addWidget reparents the view into the
    // page.
    page->layout()->addWidget(view);
    view->show();
    return view;
}

void TuFrmMain::StartUp()
{
    // An exception stops start-up where it happened and is reported, which can leave later pages
    // empty and later view pointers null; ExitApp, OpenListPage, EnterFullScreen and SearchClicked
    // check for null.
    try {
        // The window starts unmaximised, so only the maximise button shows.
        m_btnMRstore->hide();
        m_config = std::make_unique<settings::TIniFiles>(m_appDir);
        m_versions = std::make_unique<settings::TUpdateIniFiles>(m_appDir);
        m_config->Load();
        // A first run fills in the default folders and saves before the server address is read.
        if (m_config->FristRun)
            FirstRunSetup();
        Site &theSite = site();
        theSite.host = pmcode::base64Decode(m_config->ServerIP);
        theSite.presenceAddress = HostToIP(theSite.host);
        theSite.base = BuildBaseAddresses(theSite.host);
        // ServerListURL is replaced in memory with the soft base on every start.
        m_config->ServerListURL = theSite.base.soft;

        m_catalog = new catalog::TuFrmShiTi(m_appDir);
        m_catalog->LoadCategories(*m_config);
        embed(m_catalog, m_tsShiTi);

        // The download centre gets two callbacks: a finished download is reported as a presence
        // datagram, and a list address to open goes to OpenListPage, which also switches to the
        // catalog page.
        m_downCenter = new downloads::TuFrmDownCenter(
            {m_appDir, theSite.base, m_config.get(),
             [this](const std::string &name) { m_presence.SendDownloaded(name); },
             [this](const std::string &address) { OpenListPage(address); }});
        embed(m_downCenter, m_tsDownLoadCenter);
        // The task views are rebuilt, then the all-tasks list is shown, then the saved task lists
        // are loaded, in that order.
        m_downCenter->RebuildAllTasks();
        m_downCenter->ShowAllTasksList();
        m_downCenter->LoadTaskLists();

        m_read = new reader::TuFrmRead;
        embed(m_read, m_tsReadCenter);
        m_myShiTi = new mypapers::TuFrmMyShiTi;
        embed(m_myShiTi, m_tsMyShiTi);
        m_downSwfTips = new downloads::TuFrmDownSwfTips;
        // Links the catalog to the download centre and the reader, and gives it two page switches:
        // one to the reading page, and one to the download page with its downloading list shown.
        m_catalog->SetPeers({m_downCenter, m_read, [this] { ShowPage(m_tsReadCenter); },
                             [this] {
                                 ShowPage(m_tsDownLoadCenter);
                                 if (m_downCenter)
                                     m_downCenter->ShowDownloadingList();
                             }});

        // Start and then Online go out only once every view has been built.
        m_presence.SendPresence(presence::DatagramType::Start);
        m_presence.SendPresence(presence::DatagramType::Online);
        ShowPage(m_tsShiTi);
        m_downCenter->PruneDowned();
        m_downCenter->PruneRead();
        // The minimise waits on a zero timer so it happens after the current show event, and only
        // when both AutoRun and AutoMin are set.
        if (m_config->AutoRun && m_config->AutoMin)
            QTimer::singleShot(0, this, &QWidget::showMinimized);
    } catch (const std::exception &failure) {
        ReportFailure(this, failure);
    }
}

void TuFrmMain::FirstRunSetup()
{
    // The download and reading folders default to doc/ and swf/ under the installation folder.
    // FristRun is cleared and saved so this runs once, and Load then rereads the saved values.
    m_config->DownDirPath = m_appDir + "doc/";
    m_config->ReadDirPath = m_appDir + "swf/";
    m_config->FristRun = false;
    CreateDesktopLink();
    m_config->Save();
    m_config->Load();
}

void TuFrmMain::ExitApp()
{
    // The order matters: the deletion and saving steps need the download centre and m_config,
    // which FreeViews deletes and resets. IsSaveFile selects deleting the downloaded files and
    // CloseDelFile selects deleting the read files. Even after a reported failure, close still
    // runs.
    try {
        if (m_downCenter && m_config && m_config->IsSaveFile)
            m_downCenter->DeleteDownedFiles();
        if (m_downCenter && m_config && m_config->CloseDelFile)
            m_downCenter->DeleteReadFiles();
        if (m_downCenter)
            m_downCenter->SaveTaskLists();
        FreeViews();
        m_presence.SendPresence(presence::DatagramType::Exit);
    } catch (const std::exception &failure) {
        ReportFailure(this, failure);
    }
    close();
}

void TuFrmMain::FreeViews()
{
    // Each deletion goes through a QPointer: a view already gone (the tip deletes itself on close)
    // is null here, and each field reads null afterwards, so a second call deletes nothing.
    delete m_catalog;
    delete m_read;
    delete m_downCenter;
    delete m_myShiTi;
    delete m_tips;
    m_config.reset();
    delete m_downSwfTips;
}

// Every way of closing the window ends the client; only ExitApp runs the exit sequence first.
void TuFrmMain::closeEvent(QCloseEvent *event)
{
    // quit ends the event loop even when other top-level windows, such as the full-screen reader,
    // are still open.
    event->accept();
    QCoreApplication::quit();
}

void TuFrmMain::ShowPage(QWidget *page)
{
    m_pcMain->setCurrentWidget(page);
}

void TuFrmMain::OpenListPage(const std::string &address)
{
    // Loads the address into the catalog's web list when the catalog exists, and selects its page
    // either way.
    if (m_catalog)
        m_catalog->ShowWebList(address);
    ShowPage(m_tsShiTi);
}

void TuFrmMain::HideToTray()
{
    // Nothing in this file clears the flag, so once the window has been hidden to the tray,
    // FormShow never starts up on a later showing.
    hide();
    m_hiddenToTray = true;
}

void TuFrmMain::ShowFromTray()
{
    // showNormal first undoes a minimised state, then raise and activateWindow bring the window to
    // the front.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TuFrmMain::ToggleMaximize()
{
    // The visible caption button always offers the other state: after maximising, restore shows
    // and maximise hides, and the reverse after restoring.
    const bool maximise = !isMaximized();
    if (maximise)
        showMaximized();
    else
        showNormal();
    m_btnMRstore->setVisible(maximise);
    m_btnMMax->setVisible(!maximise);
}

void TuFrmMain::TitleDoubleClicked()
{
    ToggleMaximize();
    // The maximise state is toggled first. Then, once the configuration exists, ReadingModeAction
    // decides from the current page, the new maximised state and the ShowMax, ShowMaxTips and
    // ShowMode settings.
    if (!m_config)
        return;
    const ReadModeSituation situation{m_pcMain->currentWidget() == m_tsReadCenter, isMaximized(), m_config->ShowMax,
                                      m_config->ShowMaxTips, m_config->ShowMode};
    switch (ReadingModeAction(situation)) {
    case ReadModeAction::Stay:
        break;
    case ReadModeAction::EnterFullScreen:
        EnterFullScreen();
        break;
    case ReadModeAction::AskWithPrompt: {
        // The prompt is owned here and destroyed when this case ends. The signal lets its handler
        // answer it, WaitReadMode blocks until it records a result, and only result 1 enters full
        // screen.
        auto prompt = std::make_unique<reader::TuFrmReadTips>(*m_config, this);
        prompt->show();
        emit readModePromptShown(prompt.get());
        if (WaitReadMode(*prompt) == 1)
            EnterFullScreen();
        break;
    }
    case ReadModeAction::EnterFullScreenWithTip:
        EnterFullScreen();
        // The tip deletes itself when closed, and m_tips is a QPointer, so it reads null after
        // that.
        m_tips = new TuFrmTips(this);
        m_tips->setAttribute(Qt::WA_DeleteOnClose);
        m_tips->show();
        break;
    }
}

int TuFrmMain::WaitReadMode(reader::TuFrmReadTips &prompt)
{
    // Polls every 500 ms, with events handled in between through Delay, until the result is no
    // longer -1; the prompt must set a result for this to return.
    while (prompt.ModeResult() == -1)
        Delay(kReadModePollMs);
    return prompt.ModeResult();
}

void TuFrmMain::EnterFullScreen()
{
    // Detaches the reading view from its page into a frameless top-level window shown full screen;
    // LeaveFullScreen puts it back.
    if (!m_read)
        return;
    m_read->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_read->showFullScreen();
}

void TuFrmMain::LeaveFullScreen()
{
    // Restores the main window too, then clears the reader's full-screen state before addWidget
    // reparents it into the reading page's layout.
    showNormal();
    if (!m_read)
        return;
    m_read->setWindowState(Qt::WindowNoState);
    m_tsReadCenter->layout()->addWidget(m_read);
    m_read->show();
}

void TuFrmMain::ShowClosePrompt()
{
    // The prompt is modal; only acceptance runs ExitApp, and otherwise everything stays as it was.
    TuFrmClose prompt(m_appDir, this);
    if (prompt.exec() == QDialog::Accepted)
        ExitApp();
}

void TuFrmMain::CloseButtonClicked()
{
    // Without a loaded configuration both flags count as set; CloseButtonAction chooses between
    // hiding to the tray, the prompt and exiting.
    const bool isClose = !m_config || m_config->IsClose;
    const bool openCloseWnd = !m_config || m_config->OpenCloseWnd;
    switch (CloseButtonAction(isClose, openCloseWnd)) {
    case CloseAction::HideToTray:
        HideToTray();
        break;
    case CloseAction::ShowClosePrompt:
        ShowClosePrompt();
        break;
    case CloseAction::ExitApp:
        ExitApp();
        break;
    }
}

void TuFrmMain::ExitMenuClicked()
{
    // The exit item never hides to the tray: it either prompts or exits.
    const bool openCloseWnd = !m_config || m_config->OpenCloseWnd;
    if (ExitMenuAction(openCloseWnd) == CloseAction::ShowClosePrompt)
        ShowClosePrompt();
    else
        ExitApp();
}

void TuFrmMain::SearchClicked()
{
    const std::string words = gbk::fromQString(m_beSreach->text());
    if (m_catalog) {
        if (!words.empty())
            m_catalog->ShowSearchList(site().base.soft + "search.asp?act=topic&keyword=" + words);
        else
            m_catalog->ShowWebList(site().base.soft + "new/index_1.html");
    }
    ShowPage(m_tsShiTi);
}

} // namespace shell
