/*
 * The client's frameless main window draws its own title bar, caption buttons and frame edges. It
 * holds five tab pages, a search box with a scope combo and an optional results panel, a popup
 * menu shared with the tray icon, and a FullScreenHost for the reading page. Close, exit and
 * title-bar double clicks are decided by the core window rules and end in local actions or in
 * signals such as exitRequested and searchRequested. After construction, setPages must hand over
 * the page views, the reader included. An application-wide event filter handles ESC and drags on
 * the tab row.
 */
#include "client/gui/mainwindow/frmmain.h"

#include "client/core/configuration.h"
#include "client/core/windowrules.h"
#include "client/gui/dialogs/frmabout.h"
#include "client/gui/dialogs/frmclose.h"
#include "client/gui/dialogs/frmcopyright.h"
#include "client/gui/dialogs/frmtips.h"
#include "client/gui/mainwindow/fullscreenhost.h"
#include "client/gui/mainwindow/trayicon.h"
#include "client/gui/theme/artwork.h"
#include "client/gui/widgets/hbutton.h"
#include "client/gui/widgets/messages.h"
#include "client/gui/widgets/titlebar.h"
#include "common/gbk.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

#include <QVBoxLayout>
#include <optional>

namespace gui {

namespace {

// kTitleHeight is the title bar height and the y at which the tab widget starts. kEdge is the
// width of the drawn frame on the left, right and bottom.
constexpr int kTitleHeight = 36;
constexpr int kEdge = 5;
constexpr QSize kCaptionButton(36, 18);
constexpr QSize kSearchBox(227, 27);
constexpr QSize kSearchScope(58, 27);
// The largest size of the search results panel; placeChrome shrinks it to fit smaller windows.
constexpr QSize kSearchPanel(640, 360);

// Makes one caption button with a picture for each of its four states, all drawn at the 36 by 18
// button size.
THButton *captionButton(QWidget *parent, art::CaptionKind kind, const char *name)
{
    auto *button = new THButton(parent);
    button->setObjectName(name);
    button->setPicHot(art::captionButton(kind, THButton::Normal, kCaptionButton));
    button->setPicActive(art::captionButton(kind, THButton::Hover, kCaptionButton));
    button->setPicDown(art::captionButton(kind, THButton::Pressed, kCaptionButton));
    button->setPicNone(art::captionButton(kind, THButton::Disabled, kCaptionButton));
    button->resize(kCaptionButton);
    return button;
}

} // namespace

// The window title given to the system, separate from the text the title bar label draws.
QString TuFrmMain::mainCaption()
{
    return QStringLiteral("佩姆（Pemra）V1.0.1 海量试题下载");
}

// Creation: frameless window and ESC.
TuFrmMain::TuFrmMain(core::Installation installation, core::Site site, core::Configuration &config, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint)
    , m_installation(std::move(installation))
    , m_site(std::move(site))
    , m_config(config)
{
    setObjectName("mainWindow");
    setWindowTitle(mainCaption());
    setWindowIcon(art::trayIcon());
    // Order matters: buildTray hands m_pmPop to the tray icon, so it must follow buildMenu.
    buildTitleBar();
    buildPages();
    buildMenu();
    buildTray();

    // Filtering the whole application, not only this widget, is what lets eventFilter see keys
    // sent to the client's other windows.
    qApp->installEventFilter(this);
    // The window starts at normal size, so only the maximise button is visible.
    m_btnMRstore->hide();
    resize(900, 600);
    // The window is resized first so that rect() is 900 by 600; its centre (449, 299) is then
    // placed on the centre of the primary screen's available area.
    move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
}

// The fading tip is a window of its own that may outlive its fade.
TuFrmMain::~TuFrmMain()
{
    delete m_tips;
}

void TuFrmMain::buildTitleBar()
{
    m_img1 = new TitleBar(QString(), kTitleHeight, this);
    auto *logo = new QLabel(m_img1);
    logo->setPixmap(art::logo());
    logo->setGeometry(6, 2, 50, 32);
    // Presses on the logo pass through to the title bar beneath it, so double clicks there still
    // reach the title bar.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLabel *label = m_img1->titleLabel();
    label->setObjectName("mainTitle");
    label->setText(QStringLiteral("佩姆（Pemra）V1.0.3 海量试题下载利器"));
    QFont titleFont = label->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    label->setFont(titleFont);
    label->setStyleSheet("color: white;");
    // Sized to the bold 16-pixel text before it is placed, because a label outside a layout does
    // not resize itself.
    label->adjustSize();
    label->move(59, 6);
    connect(m_img1, &TitleBar::doubleClicked, this, &TuFrmMain::titleDoubleClicked);

    m_btnMMenu = captionButton(this, art::CaptionKind::Menu, "btnMMenu");
    m_btnMMin = captionButton(this, art::CaptionKind::Minimise, "btnMMin");
    m_btnMMax = captionButton(this, art::CaptionKind::Maximise, "btnMMax");
    m_btnMRstore = captionButton(this, art::CaptionKind::Restore, "btnMRstore");
    m_btnMClose = captionButton(this, art::CaptionKind::Close, "btnMClose");
    // The menu drops from (18, 18) in button coordinates, the bottom middle of the 36 by 18
    // button.
    connect(m_btnMMenu, &THButton::clicked, this, [this] { m_pmPop->popup(m_btnMMenu->mapToGlobal(QPoint(18, 18))); });
    m_btnMMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_btnMMenu, &QWidget::customContextMenuRequested, this,
        [this](QPoint at) { m_pmPop->popup(m_btnMMenu->mapToGlobal(at)); });
    connect(m_btnMMin, &THButton::clicked, this, &QWidget::showMinimized);
    // Both buttons toggle; ToggleMaximize then shows only the one that fits the new state.
    connect(m_btnMMax, &THButton::clicked, this, &TuFrmMain::ToggleMaximize);
    connect(m_btnMRstore, &THButton::clicked, this, &TuFrmMain::ToggleMaximize);
    connect(m_btnMClose, &THButton::clicked, this, &TuFrmMain::closeButtonClicked);
}

void TuFrmMain::buildPages()
{
    m_pcMain = new QTabWidget(this);
    m_pcMain->setObjectName("pcMain");
    m_pcMain->setIconSize(QSize(48, 48));
    // Presses on the tab widget and on its bar reach eventFilter, so the window can be dragged by
    // the tab row.
    m_pcMain->installEventFilter(this);
    m_pcMain->tabBar()->installEventFilter(this);
    const struct {
        const char *caption;
        art::TabPicture picture;
    } pages[] = {
        {"试题库", art::TabPicture::Catalog},
        {"下载中心", art::TabPicture::Downloads},
        {"阅读中心", art::TabPicture::Reading},
        {"我的试题", art::TabPicture::MyPapers},
        {"错题本", art::TabPicture::Notebook},
    };
    // tabPage indexes m_tabPages by the Page value, so the Page values must follow this table's
    // order.
    for (int k = 0; k < PageCount; ++k) {
        m_tabPages[k] = new QWidget(m_pcMain);
        auto *layout = new QVBoxLayout(m_tabPages[k]);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pcMain->addTab(m_tabPages[k], art::tabPicture(pages[k].picture), QString::fromUtf8(pages[k].caption));
    }
    // The full-screen host is built on the still-empty reading page and gets the reader view only
    // in setPages.
    m_fullScreen = std::make_unique<FullScreenHost>(tabPage(Page::ReadCenter));

    m_beSearch = new QLineEdit(this);
    m_beSearch->setObjectName("beSreach");
    m_beSearch->resize(kSearchBox);
    QAction *search = m_beSearch->addAction(art::menuPicture(art::MenuPicture::Catalog), QLineEdit::TrailingPosition);
    connect(search, &QAction::triggered, this, &TuFrmMain::searchClicked);
    connect(m_beSearch, &QLineEdit::returnPressed, this, &TuFrmMain::searchClicked);
    // textChanged also fires for changes made in code, so any change of the text refilters the
    // local results.
    connect(m_beSearch, &QLineEdit::textChanged, this, &TuFrmMain::searchTextEdited);

    m_cbSearchScope = new QComboBox(this);
    m_cbSearchScope->setObjectName("cbSearchScope");
    m_cbSearchScope->addItems({QStringLiteral("网站"), QStringLiteral("本地")});
    m_cbSearchScope->resize(kSearchScope);
    // Changing the scope reruns the same check: switching to 本地 with text present shows the panel,
    // and switching to 网站 hides it.
    connect(m_cbSearchScope, &QComboBox::currentIndexChanged, this, &TuFrmMain::searchTextEdited);
}

bool TuFrmMain::localScope() const
{
    return m_cbSearchScope->currentIndex() == 1;
}

void TuFrmMain::setSearchPanel(QWidget *panel)
{
    m_searchPanel = panel;
    // The panel is reparented to this window and stays hidden until local typing shows it;
    // placeChrome gives it its place below the search box.
    panel->setParent(this);
    panel->hide();
    placeChrome();
}

// Local results follow the typing; the site is searched only when asked.
void TuFrmMain::searchTextEdited()
{
    // Example: in 本地 scope with the text "  ", localSearchTyped("  ") is emitted but the panel
    // hides, because the trimmed text is empty. In 网站 scope nothing is emitted and the panel
    // hides.
    const bool local = localScope() && !m_beSearch->text().trimmed().isEmpty();
    if (localScope())
        emit localSearchTyped(m_beSearch->text());
    showSearchPanel(local);
}

void TuFrmMain::showSearchPanel(bool shown)
{
    if (!m_searchPanel)
        return;
    m_searchPanel->setVisible(shown);
    if (shown)
        m_searchPanel->raise();
}

void TuFrmMain::buildMenu()
{
    m_pmPop = new QMenu(this);
    // Each entry is added with this as its context, so its functor goes with the window. An entry
    // without a picture has no icon.
    auto item = [this](const char *caption, std::optional<art::MenuPicture> picture, auto action) {
        QAction *added = m_pmPop->addAction(QString::fromUtf8(caption), this, action);
        if (picture)
            added->setIcon(art::menuPicture(*picture));
        return added;
    };
    item("试题中心", art::MenuPicture::Catalog, [this] { ShowPage(Page::ShiTi); });
    item("下载中心", art::MenuPicture::Downloads, [this] { ShowPage(Page::DownLoadCenter); });
    item("阅读中心", art::MenuPicture::Reading, [this] { ShowPage(Page::ReadCenter); });
    item("我的试题", art::MenuPicture::MyPapers, [this] { ShowPage(Page::MyShiTi); });
    m_pmPop->addSeparator();
    item("全部开始", art::MenuPicture::StartAll, [this] { emit startAllRequested(); });
    item("全部暂停", art::MenuPicture::PauseAll, [this] { emit pauseAllRequested(); });
    m_pmPop->addSeparator();
    // These two act only when they would change visibility, so choosing the one that matches the
    // current state does nothing.
    item("显示主界面", std::nullopt, [this] {
        if (isHidden())
            ShowFromTray();
    });
    item("隐藏主界面", std::nullopt, [this] {
        if (isVisible())
            HideToTray();
    });
    m_pmPop->addSeparator();
    item("设置", art::MenuPicture::Settings, [this] { emit settingsRequested(); });
    m_pmPop->addSeparator();
    item("帮助中心", std::nullopt,
        [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_installation.helpFile())); });
    item("免责声明", std::nullopt, [this] { openModal(new TuFrmCopyRight(this)); });
    item("关于佩姆", std::nullopt,
        [this] { openModal(new TuFrmAbout(gbk::toQString("http://" + m_site.host + "/"), this)); });
    item("退出", std::nullopt, [this] { exitMenuClicked(); });
}

void TuFrmMain::showExamClock(const QString &clock)
{
    m_tray->showExamClock(clock);
}

void TuFrmMain::buildTray()
{
    m_tray = new TrayIcon(m_pmPop, this);
    connect(m_tray, &TrayIcon::clicked, this, [this] {
        if (isVisible())
            HideToTray();
        else
            ShowFromTray();
    });
}

// Lays out the chrome from the right edge inwards. At 900 by 600: close at x 860, maximise and
// restore at 824, minimise at 788, menu at 752. The tab widget is at 5, 36 with size 890 by 559.
// The search box is at x 665 and the scope combo at 605, both at y 56. The panel is 640 by 360 at
// 252, 85.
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
    m_beSearch->move(width() - 8 - kSearchBox.width(), 56);
    m_beSearch->raise();
    m_cbSearchScope->move(m_beSearch->x() - 2 - kSearchScope.width(), 56);
    m_cbSearchScope->raise();
    if (m_searchPanel) {
        // The panel narrows with the window but is never wider than the tab widget, and its height
        // is capped at 100 pixels less than the window's height.
        const int panelWidth = std::min(kSearchPanel.width(), width() - 2 * kEdge);
        m_searchPanel->setGeometry(width() - 8 - panelWidth, 56 + kSearchBox.height() + 2, panelWidth,
            std::min(kSearchPanel.height(), height() - 100));
        m_searchPanel->raise();
    }
}

void TuFrmMain::resizeEvent(QResizeEvent *event)
{
    placeChrome();
    QWidget::resizeEvent(event);
}

// Paints the left, right and bottom frame edges below the title bar; the title bar widget covers
// the top.
void TuFrmMain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSize side(kEdge, height() - kTitleHeight);
    painter.drawPixmap(0, kTitleHeight, art::frameEdge(side));
    painter.drawPixmap(width() - kEdge, kTitleHeight, art::frameEdge(side));
    painter.drawPixmap(0, height() - kEdge, art::frameEdge(QSize(width(), kEdge)));
}

// ESC in any window of the client ends full-screen reading, also while this window is hidden in
// the tray; a modal dialog keeps its own ESC, and the focused widget still gets the key, so that
// ESC also closes the reader's find bar. The reader leaves full screen once the key has been
// delivered: its full-screen window must not go away while the key is on its way to it. A press on the tab row's free
// area, beside the tabs or between them, moves the window like the title bar.
bool TuFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && !QApplication::activeModalWidget()) {
        // ESC also closes the search results panel.
        showSearchPanel(false);
        if (m_fullScreen->isFullScreen())
            QMetaObject::invokeMethod(this, &TuFrmMain::LeaveFullScreen, Qt::QueuedConnection);
        else
            LeaveFullScreen();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && isTabRowFreeArea(watched, *static_cast<QMouseEvent *>(event))) {
        emit tabRowDragged();
        DragWindow(this);
        // The press is consumed so the tab widget does not act on it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TuFrmMain::isTabRowFreeArea(QObject *watched, const QMouseEvent &press) const
{
    // The position is in the watched object's coordinates. That is why the tab bar is tested with
    // tabAt, and the tab widget with the bar's geometry, which is in the tab widget's own
    // coordinates.
    const QPoint at = press.position().toPoint();
    QTabBar *tabs = m_pcMain->tabBar();
    if (press.button() != Qt::LeftButton)
        return false;
    if (watched == tabs)
        return tabs->tabAt(at) < 0;
    // On the tab widget itself, only presses at or above the bar's bottom edge count, that is
    // those beside the bar. Presses over the page below it do not.
    return watched == m_pcMain && at.y() <= tabs->geometry().bottom();
}

// Brings the window back from being minimised or hidden in the tray, and to the front.
void TuFrmMain::showInstance()
{
    if (isMinimized())
        showNormal();
    if (isHidden())
        ShowFromTray();
    raise();
    activateWindow();
}

void TuFrmMain::setPages(QWidget *catalog, QWidget *downCenter, QWidget *reader, QWidget *myPapers, QWidget *notebook)
{
    // Views are taken in Page order, and each one fills its tab through that page's zero-margin
    // layout.
    QWidget *views[] = {catalog, downCenter, reader, myPapers, notebook};
    for (int k = 0; k < PageCount; ++k) {
        m_tabPages[k]->layout()->addWidget(views[k]);
        views[k]->show();
    }
    m_fullScreen->setReader(reader);
}

void TuFrmMain::setNotebookDue(int due)
{
    const int tab = m_pcMain->indexOf(tabPage(Page::Notebook));
    // The notebook tab's picture carries the due count. For due 3 the tooltip reads "3 道题今日到期",
    // and it is cleared at 0.
    m_pcMain->setTabIcon(tab, art::tabPicture(art::TabPicture::Notebook, due));
    m_pcMain->setTabToolTip(tab, due ? QStringLiteral("%1 道题今日到期").arg(due) : QString());
}

QWidget *TuFrmMain::tabPage(Page page) const
{
    return m_tabPages[int(page)];
}

// Every way of closing the window ends the client; only ExitApp runs the exit sequence first.
void TuFrmMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    QCoreApplication::quit();
}

void TuFrmMain::ShowPage(Page page)
{
    showSearchPanel(false);
    m_pcMain->setCurrentWidget(tabPage(page));
}

void TuFrmMain::HideToTray()
{
    hide();
    m_hiddenToTray = true;
}

void TuFrmMain::ShowFromTray()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TuFrmMain::ToggleMaximize()
{
    // The choice is made from the current state, so each call flips it. The caption buttons then
    // show only restore when maximised and only maximise otherwise.
    const bool maximise = !isMaximized();
    if (maximise)
        showMaximized();
    else
        showNormal();
    m_btnMRstore->setVisible(maximise);
    m_btnMMax->setVisible(!maximise);
}

void TuFrmMain::titleDoubleClicked()
{
    // Toggling comes first, so the rules see the new state; a double click that restores the
    // window yields Stay.
    ToggleMaximize();
    const core::ReadModeSituation situation {m_pcMain->currentWidget() == tsReadCenter(), isMaximized(),
        m_config->ShowMax, m_config->ShowMaxTips, m_config->ShowMode};
    switch (core::readingModeAction(situation)) {
    case core::ReadModeAction::Stay:
        break;
    case core::ReadModeAction::EnterFullScreen:
        EnterFullScreen();
        break;
    case core::ReadModeAction::AskWithPrompt:
        emit readModePromptWanted();
        break;
    case core::ReadModeAction::EnterFullScreenWithTip:
        EnterFullScreen();
        // The tip is a top-level window of its own, centred over this one, and it deletes itself
        // when its fade closes it.
        m_tips = new TuFrmTips(this);
        m_tips->setAttribute(Qt::WA_DeleteOnClose);
        m_tips->show();
        break;
    }
}

void TuFrmMain::EnterFullScreen()
{
    m_fullScreen->enter();
}

void TuFrmMain::LeaveFullScreen()
{
    // showNormal also restores a maximised window; after that the full-screen host is told to
    // leave.
    showNormal();
    returnReader();
}

void TuFrmMain::returnReader()
{
    m_fullScreen->leave();
}

void TuFrmMain::ShowClosePrompt()
{
    auto *prompt = new TuFrmClose(m_config, this);
    // exitRequested follows only acceptance, which TuFrmClose::confirm gives after any needed save
    // has succeeded; cancelling emits nothing.
    connect(prompt, &QDialog::accepted, this, &TuFrmMain::exitRequested);
    openModal(prompt);
}

// Modal to this window without a nested event loop; the dialog goes when it closes.
void TuFrmMain::openModal(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TuFrmMain::closeButtonClicked()
{
    // With IsClose false the button hides the window to the tray whatever OpenCloseWnd says.
    // Otherwise OpenCloseWnd chooses between the prompt and an immediate exit request.
    switch (core::closeButtonAction(m_config->IsClose, m_config->OpenCloseWnd)) {
    case core::CloseAction::HideToTray:
        HideToTray();
        break;
    case core::CloseAction::ShowClosePrompt:
        ShowClosePrompt();
        break;
    case core::CloseAction::ExitApp:
        emit exitRequested();
        break;
    }
}

void TuFrmMain::exitMenuClicked()
{
    // Any result other than ShowClosePrompt can only be ExitApp here, so it requests exit at once.
    if (core::exitMenuAction(m_config->OpenCloseWnd) == core::CloseAction::ShowClosePrompt)
        ShowClosePrompt();
    else
        emit exitRequested();
}

void TuFrmMain::searchClicked()
{
    // In 本地 scope the button and Enter only rerun local filtering and stay on the current page. In
    // 网站 scope the text goes out with searchRequested and the question bank page is shown.
    if (localScope()) {
        searchTextEdited();
        return;
    }
    emit searchRequested(m_beSearch->text());
    ShowPage(Page::ShiTi);
}

} // namespace gui
