// The client's main window: drawn title bar, caption buttons, the four pages, search box and
// tray icon. Its first showing runs the start-up sequence; ExitApp is the exit sequence.
#pragma once

#include "frmdowncenter.h"
#include "frmdownswftips.h"
#include "frmmyshiti.h"
#include "frmread.h"
#include "frmshiti.h"
#include "frmtips.h"
#include "presencesocket.h"
#include "singleinstance.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

class QLineEdit;
class QMenu;
class QMouseEvent;
class QSystemTrayIcon;
class QTabWidget;

namespace settings {
class TIniFiles;
class TUpdateIniFiles;
}
namespace reader {
class TuFrmReadTips;
}

namespace shell {

class THButton;
class TitleBar;

class TuFrmMain : public QWidget {
    Q_OBJECT
public:
    // appDir: the installation folder (GBK, ending in "/") whose files the client uses.
    explicit TuFrmMain(std::string appDir = {}, QWidget *parent = nullptr);
    ~TuFrmMain() override;

    // The caption that identifies the client's main window.
    static QString MainCaption();

    void ShowPage(QWidget *page);
    void OpenListPage(const std::string &address);
    void ExitApp();
    void HideToTray();
    void ShowFromTray();
    void ToggleMaximize();
    void EnterFullScreen();
    void LeaveFullScreen();
    int WaitReadMode(reader::TuFrmReadTips &prompt);
    void ShowClosePrompt();
    // The close caption button, the menu's exit item and the search box's button.
    void CloseButtonClicked();
    void ExitMenuClicked();
    void SearchClicked();
    // A double click on the title bar.
    void TitleDoubleClicked();

    bool HiddenToTray() const { return m_hiddenToTray; }
    settings::TIniFiles *config() const { return m_config.get(); }
    settings::TUpdateIniFiles *versions() const { return m_versions.get(); }
    presence::PresenceSocket &presence() { return m_presence; }
    QTabWidget *pages() const { return m_pcMain; }
    QWidget *tsShiTi() const { return m_tsShiTi; }
    QWidget *tsDownLoadCenter() const { return m_tsDownLoadCenter; }
    QWidget *tsReadCenter() const { return m_tsReadCenter; }
    QWidget *tsMyShiTi() const { return m_tsMyShiTi; }
    QLineEdit *searchBox() const { return m_beSreach; }
    QMenu *menu() const { return m_pmPop; }
    THButton *maximiseButton() const { return m_btnMMax; }
    THButton *restoreButton() const { return m_btnMRstore; }
    catalog::TuFrmShiTi *catalogView() const { return m_catalog; }
    downloads::TuFrmDownCenter *downCenter() const { return m_downCenter; }
    reader::TuFrmRead *readView() const { return m_read; }
    mypapers::TuFrmMyShiTi *myPapersView() const { return m_myShiTi; }
    TuFrmTips *latestTip() const { return m_tips; }

signals:
    // The reading-mode prompt is up; tests and the prompt's owner answer it.
    void readModePromptShown(reader::TuFrmReadTips *prompt);
    // A press on the tab row's free area began moving the window (a move that the offscreen
    // platform of the tests cannot carry out).
    void tabRowDragged();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool isTabRowFreeArea(QObject *watched, const QMouseEvent &press) const;

private:
    void FormShow();
    void FindOtherInstance();
    void StartUp();
    void FirstRunSetup();
    void FreeViews();
    void UpdateTimer();
    void ShowInstance();
    void buildTitleBar();
    void buildPages();
    void buildMenu();
    void buildTray();
    void placeChrome();
    QWidget *embed(QWidget *view, QWidget *page);

    std::string m_appDir;
    bool m_hiddenToTray = false;
    bool m_startedUp = false;

    TitleBar *m_img1 = nullptr;
    THButton *m_btnMMenu = nullptr;
    THButton *m_btnMMin = nullptr;
    THButton *m_btnMMax = nullptr;
    THButton *m_btnMRstore = nullptr;
    THButton *m_btnMClose = nullptr;
    QTabWidget *m_pcMain = nullptr;
    QWidget *m_tsShiTi = nullptr;
    QWidget *m_tsDownLoadCenter = nullptr;
    QWidget *m_tsReadCenter = nullptr;
    QWidget *m_tsMyShiTi = nullptr;
    QLineEdit *m_beSreach = nullptr;
    QMenu *m_pmPop = nullptr;
    QSystemTrayIcon *m_ctlICO = nullptr;
    QTimer m_tmrHreat;
    QTimer m_tmrUpdate;

    presence::PresenceSocket m_presence;
    InstanceServer m_instanceServer;
    std::unique_ptr<settings::TIniFiles> m_config;
    std::unique_ptr<settings::TUpdateIniFiles> m_versions;
    QPointer<catalog::TuFrmShiTi> m_catalog;
    QPointer<downloads::TuFrmDownCenter> m_downCenter;
    QPointer<reader::TuFrmRead> m_read;
    QPointer<mypapers::TuFrmMyShiTi> m_myShiTi;
    QPointer<downloads::TuFrmDownSwfTips> m_downSwfTips;
    QPointer<TuFrmTips> m_tips;
};

// The one main window of the process, while it exists.
TuFrmMain *MainWindow();

} // namespace shell
