// The client's main window: drawn title bar, caption buttons, the pages, search box and
// tray icon. It is a view: the application creates the pages, gives them to it, and runs the
// start-up and exit sequences; the window asks for work through its signals.
#pragma once

#include "client/core/installation.h"
#include "client/core/site.h"
#include "client/gui/dialogs/frmtips.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class QComboBox;
class QDialog;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QTabWidget;

namespace core {
class Configuration;
}

namespace gui {

class FullScreenHost;
class TrayIcon;
class THButton;
class TitleBar;

class TuFrmMain : public QWidget {
    Q_OBJECT
public:
    enum class Page { ShiTi, DownLoadCenter, ReadCenter, MyShiTi, Notebook };
    static constexpr int PageCount = 5;

    // installation: where the client's files lie; site: the run's site.
    TuFrmMain(core::Installation installation, core::Site site, core::Configuration &config, QWidget *parent = nullptr);
    ~TuFrmMain() override;

    // The caption that identifies the client's main window.
    static QString mainCaption();

    // Puts the page views into their tab pages. The pages stay their creator's, who deletes
    // them before this window.
    void setPages(QWidget *catalog, QWidget *downCenter, QWidget *reader, QWidget *myPapers, QWidget *notebook);
    // The notebook's tab marks how many of its items are due.
    void setNotebookDue(int due);
    // A mock exam's time left, in the tray's tooltip; empty once it ends.
    void showExamClock(const QString &clock);

    void ShowPage(Page page);
    void HideToTray();
    void ShowFromTray();
    void ToggleMaximize();
    void EnterFullScreen();
    // ESC: the window to its normal state and the reader back into its page.
    void LeaveFullScreen();
    // The reader's "普通模式": the reader back into its page; the window keeps its own state.
    void returnReader();
    void ShowClosePrompt();
    // Brings the window forward: a second copy of the client asked for it.
    void showInstance();
    // The close caption button, the menu's exit item and the search box's button.
    void closeButtonClicked();
    void exitMenuClicked();
    void searchClicked();
    // A double click on the title bar.
    void titleDoubleClicked();

    bool HiddenToTray() const { return m_hiddenToTray; }
    QTabWidget *pages() const { return m_pcMain; }
    QWidget *tabPage(Page page) const;
    QWidget *tsShiTi() const { return tabPage(Page::ShiTi); }
    QWidget *tsDownLoadCenter() const { return tabPage(Page::DownLoadCenter); }
    QWidget *tsReadCenter() const { return tabPage(Page::ReadCenter); }
    QWidget *tsMyShiTi() const { return tabPage(Page::MyShiTi); }
    QWidget *tsNotebook() const { return tabPage(Page::Notebook); }
    QLineEdit *searchBox() const { return m_beSearch; }
    QComboBox *searchScope() const { return m_cbSearchScope; }
    // The search box searches the papers on this computer ("本地") instead of the site.
    bool localScope() const;
    // The panel that shows the local results under the search box; it stays its creator's.
    void setSearchPanel(QWidget *panel);
    QMenu *menu() const { return m_pmPop; }
    THButton *maximiseButton() const { return m_btnMMax; }
    THButton *restoreButton() const { return m_btnMRstore; }
    TuFrmTips *latestTip() const { return m_tips; }

signals:
    // The user chose to end the client: the exit sequence is wanted.
    void exitRequested();
    // The search box: words as typed (empty for the newest papers).
    void searchRequested(const QString &words);
    // The search box with the scope "本地": the words typed so far, at each change.
    void localSearchTyped(const QString &words);
    // Menu items whose work lies in other pages.
    void startAllRequested();
    void pauseAllRequested();
    void settingsRequested();
    // The maximised reading page asks whether to go full screen; the answer may call
    // EnterFullScreen.
    void readModePromptWanted();
    // A press on the tab row's free area began moving the window (a move that the offscreen
    // platform of the tests cannot carry out).
    void tabRowDragged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool isTabRowFreeArea(QObject *watched, const QMouseEvent &press) const;

private:
    void buildTitleBar();
    void buildPages();
    void buildMenu();
    void buildTray();
    void placeChrome();
    void openModal(QDialog *dialog);
    void searchTextEdited();
    void showSearchPanel(bool shown);

    core::Installation m_installation;
    core::Site m_site;
    core::Configuration &m_config;
    bool m_hiddenToTray = false;
    TrayIcon *m_tray = nullptr;

    TitleBar *m_img1 = nullptr;
    THButton *m_btnMMenu = nullptr;
    THButton *m_btnMMin = nullptr;
    THButton *m_btnMMax = nullptr;
    THButton *m_btnMRstore = nullptr;
    THButton *m_btnMClose = nullptr;
    QTabWidget *m_pcMain = nullptr;
    QWidget *m_tabPages[PageCount] = {};
    QLineEdit *m_beSearch = nullptr;
    QComboBox *m_cbSearchScope = nullptr;
    QPointer<QWidget> m_searchPanel;
    QMenu *m_pmPop = nullptr;

    std::unique_ptr<FullScreenHost> m_fullScreen;
    QPointer<TuFrmTips> m_tips;
};

} // namespace gui
