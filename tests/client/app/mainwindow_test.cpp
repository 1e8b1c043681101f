/*
 * Drives the client's main window through an app::Application started over a throwaway portable
 * installation, covering closing and exiting, tray round trips, the reader's full-screen prompt
 * and modes, dragging by the tab row, the settings dialog and the download lists. Each test builds
 * an Installation, starts the application with startedApp and reads the presence datagrams it
 * sends to the fixture's PresenceReceiver. Modal dialogs are answered through answerNextModal,
 * which has to be queued before the call that opens the dialog. Saved settings are checked by
 * rereading Config.ini from disk.
 */
#include "client/app/application.h"
#include "client/core/configuration.h"
#include "client/gui/dialogs/frmclose.h"
#include "client/gui/mainwindow/frmmain.h"
#include "client/gui/pages/catalog/frmshiti.h"
#include "client/gui/pages/downloads/frmdowncenter.h"
#include "client/gui/pages/mypapers/frmmyshiti.h"
#include "client/gui/pages/mypapers/papermodels.h"
#include "client/gui/pages/reader/frmread.h"
#include "client/gui/pages/reader/frmreadtips.h"
#include "client/gui/settings/frmsetup.h"
#include "client/gui/widgets/hbutton.h"
#include "common/gbk.h"
#include "common/profile.h"
#include "tests/support/presencereceiver.h"
#include "tests/support/testinstance.h"
#include "tests/support/waiting.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace gui;
using presence::DatagramType;

namespace {

// A portable installation in a temporary folder whose Config.ini says the site is on loopback.
class Installation {
public:
    // Makes the folders the client works in below the temporary directory, then seeds Config.ini;
    // configure runs last, so a test can overwrite the seeded keys as well as add its own.
    explicit Installation(std::function<void(profile::ProfileFile &)> configure = {})
    {
        for (const char *folder : {"data", "list", "doc", "swf"})
            QDir(m_dir.path()).mkpath(folder);
        profile::ProfileFile config(configPath());
        config.writeString("Config", "ServerIP", "MTI3LjAuMC4xOjE="); // 127.0.0.1:1
        // The key is spelled as the client itself writes it, matching the expected file in the
        // process test.
        config.writeBool("SetUp", "FristRun", false);
        if (configure)
            configure(config);
    }

    // GBK-encoded and ending in "/", so callers append relative names such as "swf/a.swf"
    // directly.
    std::string appDir() const { return gbk::fromPath(m_dir.path()) + "/"; }
    core::Installation paths() const { return core::Installation::portable(m_dir.path()); }
    QString configPath() const { return m_dir.filePath("Config.ini"); }
    // Opens a new reader on each call, so it reflects whatever the client has written to the file
    // by then.
    profile::ProfileFile config() const { return profile::ProfileFile(configPath()); }

private:
    // The folder and everything below it go away with the Installation, so each loop iteration in
    // the tests starts from an empty folder.
    QTemporaryDir m_dir;
};

// Answers the next modal dialog the code under test opens.
void answerNextModal(std::function<void(QDialog *)> answer)
{
    // A zero-delay timer fires only once the event loop runs again, which happens inside the
    // dialog's own exec; that is why the answer is queued first. A failed ASSERT returns from the
    // lambda alone and leaves the dialog unanswered.
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "a modal dialog was expected";
        answer(dialog);
    });
}

} // namespace

// Each test gets its own receiver, whose port is handed to the application so its datagrams arrive
// here.
class MainWindowTest : public ::testing::Test {
protected:
    PresenceReceiver receiver;

    // Consumes the Start and Online datagrams in that order, so later next() calls see only what
    // the test itself causes.
    void expectStartDatagrams()
    {
        EXPECT_EQ(receiver.next()->type, DatagramType::Start);
        EXPECT_EQ(receiver.next()->type, DatagramType::Online);
    }

    // The client over the installation, started up with its main window shown.
    std::unique_ptr<app::Application> startedApp(const Installation &installation)
    {
        auto application = std::make_unique<app::Application>(
            app::Application::Options {installation.paths(), receiver.port(), TestInstanceName()});
        // Start must succeed before the window exists; the startup datagrams are consumed here so
        // every test begins after them.
        EXPECT_TRUE(application->Start());
        expectStartDatagrams();
        return application;
    }
};

// The table maps each pair of IsClose and OpenCloseWnd to one outcome: prompt, exit, or hide to
// the tray.
TEST_F(MainWindowTest, CloseButtonFollowsIsCloseAndOpenCloseWnd)
{
    enum class Outcome { Hidden, Prompted, Exited };
    struct Case {
        bool isClose, openCloseWnd;
        Outcome outcome;
    } cases[] = {
        {true, true, Outcome::Prompted},
        {true, false, Outcome::Exited},
        {false, true, Outcome::Hidden},
        {false, false, Outcome::Hidden},
    };
    // Each case gets a new installation and application, so an exit or tray state from one case
    // cannot carry into the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "IsClose " << c.isClose << ", OpenCloseWnd " << c.openCloseWnd);
        Installation installation([&](profile::ProfileFile &config) {
            config.writeBool("Setup", "IsClose", c.isClose);
            config.writeBool("Setup", "OpenCloseWnd", c.openCloseWnd);
        });
        auto started = startedApp(installation);
        TuFrmMain &window = *started->mainWindow();
        bool prompted = false;
        // Only the prompting case queues an answer; the dialog is rejected, so the window has to
        // stay up afterwards.
        if (c.outcome == Outcome::Prompted)
            answerNextModal([&](QDialog *dialog) {
                prompted = qobject_cast<TuFrmClose *>(dialog) != nullptr;
                dialog->reject();
            });
        window.closeButtonClicked();
        if (c.outcome == Outcome::Prompted)
            EXPECT_TRUE(WaitUntil([&] { return prompted; }));

        // Without a queued answer, prompted stays false, so this also checks that the other cases
        // open no prompt.
        EXPECT_EQ(prompted, c.outcome == Outcome::Prompted);
        EXPECT_EQ(window.HiddenToTray(), c.outcome == Outcome::Hidden);
        // Only a cancelled prompt leaves the window shown: the hidden case has gone to the tray
        // and the exit case has shut down.
        EXPECT_EQ(window.isVisible(), c.outcome == Outcome::Prompted);
        // The exit case may wait up to 5000 ms for its datagram; the other cases only need 100 ms
        // to show that none is sent.
        const auto exitDatagram = receiver.next(c.outcome == Outcome::Exited ? 5000 : 100);
        EXPECT_EQ(exitDatagram.has_value(), c.outcome == Outcome::Exited);
        EXPECT_EQ(started->catalogView() == nullptr, c.outcome == Outcome::Exited)
            << "the exit sequence frees the views";
    }
}

// With both flags false, the close button hides to the tray (see the table above), yet the menu's
// exit must still end the program.
TEST_F(MainWindowTest, ExitMenuNeverHidesToTheTray)
{
    Installation installation([](profile::ProfileFile &config) {
        config.writeBool("Setup", "IsClose", false);
        config.writeBool("Setup", "OpenCloseWnd", false);
    });
    auto started = startedApp(installation);
    TuFrmMain &window = *started->mainWindow();
    window.exitMenuClicked();
    EXPECT_FALSE(window.HiddenToTray());
    const auto exit = receiver.next();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->type, DatagramType::Exit);
}

TEST_F(MainWindowTest, TrayRoundTripDoesNotRepeatTheStartUp)
{
    Installation installation;
    auto started = startedApp(installation);
    TuFrmMain &window = *started->mainWindow();
    auto *catalogView = started->catalogView();
    // Hiding and showing again, then minimising and restoring, must keep the same catalog view and
    // send no new Start datagram.
    window.HideToTray();
    EXPECT_FALSE(window.isVisible());
    window.ShowFromTray();
    EXPECT_TRUE(window.isVisible());
    window.showMinimized();
    window.showNormal();
    EXPECT_EQ(started->catalogView(), catalogView);
    EXPECT_FALSE(receiver.next(200)) << "no second start datagram";
}

// Runs TuFrmClose directly on a core::Configuration, outside the application, first ticked and
// unticked with confirm, then ticked with cancel.
TEST_F(MainWindowTest, ClosePromptSavesOnlyWhenTicked)
{
    for (bool ticked : {true, false}) {
        Installation installation;
        {
            core::Configuration config(installation.paths());
            config.load();
            TuFrmClose prompt(config, nullptr);
            answerNextModal([ticked](QDialog *dialog) {
                auto *close = static_cast<TuFrmClose *>(dialog);
                close->neverAskAgain()->setChecked(ticked);
                close->confirm();
            });
            EXPECT_EQ(prompt.exec(), QDialog::Accepted);
        }
        const auto config = installation.config();
        EXPECT_EQ(config.readBool("Setup", "OpenCloseWnd", true), !ticked);
        // A ticked confirm saves the whole configuration, so DownDirPath, which the seed lacks,
        // appears; unticked, the key stays absent.
        EXPECT_EQ(config.readString("Setup", "DownDirPath", "absent") == "absent", !ticked)
            << "an unticked prompt writes nothing";
    }
    Installation installation;
    core::Configuration config(installation.paths());
    config.load();
    TuFrmClose prompt(config, nullptr);
    answerNextModal([](QDialog *dialog) {
        static_cast<TuFrmClose *>(dialog)->neverAskAgain()->setChecked(true);
        dialog->reject();
    });
    EXPECT_EQ(prompt.exec(), QDialog::Rejected);
    // The default true comes back only if the key was never written.
    EXPECT_TRUE(installation.config().readBool("Setup", "OpenCloseWnd", true)) << "cancel saves nothing";
}

TEST_F(MainWindowTest, ReadingModePromptAndItsRememberedAnswer)
{
    Installation installation;
    auto started = startedApp(installation);
    TuFrmMain &window = *started->mainWindow();

    // The signal hands over the prompt as it opens; the handler picks full mode, ticks the box and
    // accepts, and counts how often it is asked.
    int prompts = 0;
    QObject::connect(started.get(), &app::Application::readModePromptShown, [&](gui::TuFrmReadTips *prompt) {
        ++prompts;
        EXPECT_TRUE(prompt->rbCommon()->isChecked()) << "normal mode is preselected";
        prompt->rbFull()->setChecked(true);
        prompt->chkNoTips()->setChecked(true);
        prompt->accept();
    });

    // With the downloads page in front, a double-click on the title only maximises and restores.
    window.ShowPage(TuFrmMain::Page::DownLoadCenter);
    window.titleDoubleClicked();
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(prompts, 0) << "another page in front: no prompt";
    window.titleDoubleClicked();
    EXPECT_FALSE(window.isMaximized());

    window.ShowPage(TuFrmMain::Page::ReadCenter);
    window.titleDoubleClicked();
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(started->readView()->isWindow()) << "the reader went full screen";
    // ShowMode 1 records the full mode chosen in the prompt, and the ticked box turns ShowMaxTips
    // off.
    EXPECT_EQ(installation.config().readInteger("Read", "ShowMode", 0), 1);
    EXPECT_FALSE(installation.config().readBool("Setup", "ShowMaxTips", true));

    // Leaving full screen puts the reader back in its tab and does not leave the window maximised.
    window.LeaveFullScreen();
    EXPECT_FALSE(started->readView()->isWindow());
    EXPECT_TRUE(window.tsReadCenter()->isAncestorOf(started->readView()));
    EXPECT_FALSE(window.isMaximized());

    // No prompt appears this time; the saved answer goes straight to full screen.
    window.titleDoubleClicked();
    EXPECT_EQ(prompts, 1) << "the remembered answer asks no more";
    EXPECT_TRUE(started->readView()->isWindow());
    EXPECT_NE(window.latestTip(), nullptr) << "the fading tip tells how to leave";
    window.LeaveFullScreen();
}

TEST_F(MainWindowTest, CancelledPromptStaysInTheWindowAndAsksAgain)
{
    Installation installation;
    auto started = startedApp(installation);
    TuFrmMain &window = *started->mainWindow();
    int prompts = 0;
    // close() without accept counts as a cancelled prompt.
    QObject::connect(started.get(), &app::Application::readModePromptShown, [&](gui::TuFrmReadTips *prompt) {
        ++prompts;
        prompt->close();
    });
    window.ShowPage(TuFrmMain::Page::ReadCenter);
    // Each round first restores the window if the previous round left it maximised, so both
    // double-clicks start from the same state.
    for (int round = 0; round < 2; ++round) {
        if (window.isMaximized())
            window.ToggleMaximize();
        window.titleDoubleClicked();
    }
    EXPECT_EQ(prompts, 2);
    EXPECT_FALSE(started->readView()->isWindow());
    // 7 comes back only while the key is absent, so a cancelled prompt must write nothing.
    EXPECT_EQ(installation.config().readInteger("Read", "ShowMode", 7), 7) << "nothing saved";
}

TEST_F(MainWindowTest, EscLeavesFullScreenFromTheReaderAlsoWhileTheWindowIsInTheTray)
{
    Installation installation;
    auto started = startedApp(installation);
    TuFrmMain &window = *started->mainWindow();
    window.ShowPage(TuFrmMain::Page::ReadCenter);
    window.EnterFullScreen();
    ASSERT_TRUE(started->readView()->isWindow());
    // hide() takes the main window off screen as the tray does; the reader, now a window of its
    // own, still gets the key press.
    window.hide();
    QTest::keyClick(started->readView(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !started->readView()->isWindow(); }));
    EXPECT_TRUE(window.tsReadCenter()->isAncestorOf(started->readView()));
}

TEST_F(MainWindowTest, ReadersNormalModeLeavesTheWindowsOwnStateAlone)
{
    Installation installation;
    auto started = startedApp(installation);
    TuFrmMain &window = *started->mainWindow();
    window.ShowPage(TuFrmMain::Page::ReadCenter);
    // The reader's pop-up menu holds the full-screen action at index 0 and the normal-mode action
    // at index 1.
    QMenu *menu = started->readView()->flashPop();
    // Runs from a maximised and from a normal window; leaving full screen must bring back
    // whichever state was there before.
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        if (window.isMaximized() != maximised)
            window.ToggleMaximize();
        menu->actions().at(0)->trigger(); // "全屏模式"
        ASSERT_TRUE(started->readView()->isWindow());
        menu->actions().at(1)->trigger(); // "普通模式"
        EXPECT_FALSE(started->readView()->isWindow());
        EXPECT_TRUE(window.tsReadCenter()->isAncestorOf(started->readView()));
        EXPECT_EQ(window.isMaximized(), maximised);
        // The restore button is shown only while the window is maximised.
        EXPECT_EQ(window.restoreButton()->isVisibleTo(&window), maximised);
    }
}

TEST_F(MainWindowTest, PressOnTheTabRowsFreeAreaMovesTheWindow)
{
    Installation installation;
    auto started = startedApp(installation);
    TuFrmMain &window = *started->mainWindow();
    int moves = 0;
    QObject::connect(&window, &TuFrmMain::tabRowDragged, [&] { ++moves; });
    QTabBar *tabs = window.pages()->tabBar();
    const QRect row = tabs->geometry();
    // 8 pixels right of the tab bar, at its vertical centre, is the tab widget's free area beside
    // the tabs.
    QTest::mousePress(window.pages(), Qt::LeftButton, {}, QPoint(row.right() + 8, row.center().y()));
    EXPECT_EQ(moves, 1) << "beside the tabs";
    // Pressing on tab 1 switches to that tab and counts no move.
    QTest::mousePress(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(moves, 1) << "a tab is no free area";
    EXPECT_EQ(window.pages()->currentIndex(), 1);
    QTest::mousePress(window.pages(), Qt::RightButton, {}, QPoint(row.right() + 8, row.center().y()));
    EXPECT_EQ(moves, 1) << "only the left button moves";
}

TEST_F(MainWindowTest, SettingsMenuOpensTheDialogWhichSavesIntoTheOneConfiguration)
{
    Installation installation;
    QTemporaryDir home;
    // Points the per-user config location into a temporary folder, so anything the dialog writes
    // there stays out of the real home; it is unset once the dialog is done.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    auto started = startedApp(installation);
    QAction *settingsItem = nullptr;
    // Finds the settings item by its text; the last match wins.
    for (QAction *action : started->mainWindow()->menu()->actions())
        if (action->text() == QString::fromUtf8("设置"))
            settingsItem = action;
    ASSERT_NE(settingsItem, nullptr);

    QString updaterMessage;
    // The outer answer runs inside the settings dialog's exec; it queues the inner answer before
    // clicking btnUpdate, so the message box that click opens is answered too.
    answerNextModal([&](QDialog *dialog) {
        auto *setup = qobject_cast<gui::TuFrmSetup *>(dialog);
        ASSERT_NE(setup, nullptr);
        answerNextModal([&](QDialog *box) {
            updaterMessage = qobject_cast<QMessageBox *>(box)->text();
            box->accept();
        });
        setup->findChild<QPushButton *>("btnUpdate")->click();
        // With no updater in the installation, clicking update must leave the settings dialog
        // open.
        EXPECT_TRUE(setup->isVisible()) << "without the updater the dialog stays";
        setup->chkAutoMin()->click();
        setup->findChild<QPushButton *>("btnOK")->click();
    });
    settingsItem->trigger();
    // Waits until the box's text was captured and no modal widget is left up.
    EXPECT_TRUE(WaitUntil([&] { return !updaterMessage.isEmpty() && !QApplication::activeModalWidget(); }));
    qunsetenv("XDG_CONFIG_HOME");

    // The box opens without a nested event loop, so it may still be up when the dialog has closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !updaterMessage.isEmpty(); }, 5000));
    EXPECT_EQ(updaterMessage, QString::fromUtf8("佩姆自动升级程序破坏，请重新下载安装后再升级！"));
    // AutoMin set both in the application's configuration and in the file shows the dialog saved
    // through the application's own configuration.
    EXPECT_TRUE(started->config()->AutoMin) << "the application's configuration is the one saved";
    EXPECT_TRUE(installation.config().readBool("Setup", "AutoMin", false));
}

// Of the read list's columns only the check box and "大小" change in place.
TEST_F(MainWindowTest, TheReadListsSizeIsEditedInPlace)
{
    Installation installation;
    auto started = startedApp(installation);
    // Uses the application through its core::PageRequests interface, the same way the pages call
    // it.
    core::PageRequests &requests = *started;
    core::PaperRef paper;
    paper.name = QStringLiteral("a");
    paper.docUrl = QStringLiteral("http://site/doc/");
    paper.localPath = gbk::toPath(installation.appDir() + "swf/a.swf");
    paper.sizeKB = 1;
    requests.AddRead(paper);
    started->mainWindow()->ShowPage(TuFrmMain::Page::DownLoadCenter);
    gui::TuFrmDownCenter &center = *started->downCenter();
    // Opens the read list inside the download center, so its view exists for the editing steps
    // below.
    center.navigate(gui::TuFrmDownCenter::Entry::Read);
    core::GridModel &read = started->downloads()->lists().tlReaded;
    const core::RowHandle row = read.childAt(0);
    // Of all columns, only kSize may report ItemIsEditable.
    for (int column = 0; column < read.columns(); ++column) {
        const bool editable = read.flags(read.indexOf(row, column)) & Qt::ItemIsEditable;
        EXPECT_EQ(editable, column == downloads::readlist::kSize) << column;
    }

    QTreeView *view = center.listView(read);
    const QModelIndex size = read.indexOf(row, downloads::readlist::kSize);
    view->setCurrentIndex(size);
    // F2 starts editing the current cell, which must be the size cell set just before.
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = view->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr) << "F2 opens the cell's editor";
    editor->setText(QString::fromUtf8("2 兆"));
    QTest::keyClick(editor, Qt::Key_Return); // the delegate commits on its next event
    // The model holds GBK bytes, so the expected text is converted before comparing.
    EXPECT_TRUE(WaitUntil([&] { return read.cell(row, downloads::readlist::kSize) == gbk::literal("2 兆"); }));
    // The edit must reach the list's entry for that row as well as the cell.
    EXPECT_EQ(started->downloads()->lists().readEntryOf(row)->size, QString::fromUtf8("2 兆")) << "the entry has it";
}

TEST_F(MainWindowTest, AFinishedDownloadReachesMyPapers)
{
    Installation installation;
    auto started = startedApp(installation);
    // The file name carries the coded prefix, and the file must exist on disk before it is added.
    const std::string path = installation.appDir() + "doc/01_01_011_022_000_1_a.doc";
    ASSERT_TRUE(QFile(gbk::toPath(path)).open(QIODevice::WriteOnly));
    core::PageRequests &requests = *started;
    core::PaperRef paper;
    paper.name = QStringLiteral("a");
    paper.sizeKB = 1;
    paper.localPath = gbk::toPath(path);
    requests.addToMyShiTi(paper);
    const std::vector<mypapers::Paper> &papers = started->myPapersView()->papers()->papers();
    ASSERT_EQ(papers.size(), 1u);
    // The key is the file name without its folder.
    EXPECT_EQ(papers[0].key, "01_01_011_022_000_1_a.doc");
}
