// The client's update flow against the test site, with the real updater beside the client.
#include "client/app/updateflow.h"
#include "common/files.h"
#include "common/gbk.h"
#include "site/generator.h"
#include "site/testsite.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int kWaitMs = 20000;

class ClientUpdateFlow : public ::testing::Test {
protected:
    // Fills the application folder from the site generator, and offerUpdate decides whether the
    // site offers a newer version. Without withUpdater, PMUpdate and libpmcode.so are left out,
    // which is the state the missing-updater test needs.
    void install(bool offerUpdate, bool withUpdater = true)
    {
        site::install(m_site.root(), m_app.path(), m_site.host(), offerUpdate);
        if (withUpdater) {
            ASSERT_TRUE(QFile::copy(PMUPDATE_PROGRAM, m_app.filePath("PMUpdate")));
            ASSERT_TRUE(QFile::copy(PMCODE_LIBRARY, m_app.filePath("libpmcode.so")));
        }
    }

    // Runs one check; true when the updater was started.
    bool check(app::UpdateSettings settings, QMessageBox::StandardButton answer = QMessageBox::NoButton)
    {
        // A portable installation rooted in the temporary folder, so version.cfg is read and
        // written beside the programs there, where version() looks for it.
        app::UpdateFlow flow(core::Installation::portable(m_app.path()), m_jobs, &m_window);
        // The tests expect each check to end in exactly one of two signals: updaterStarted when
        // the updater was launched, or checked otherwise.
        QSignalSpy started(&flow, &app::UpdateFlow::updaterStarted);
        QSignalSpy checked(&flow, &app::UpdateFlow::checked);
        // The settings go in as a callable that returns a fixed copy, so every read the flow makes
        // sees the same values.
        flow.check(m_site.url("/update/"), [settings] { return settings; });
        if (answer != QMessageBox::NoButton) {
            // The question only appears after the site has answered, so the test polls for a
            // visible box before clicking the chosen button.
            EXPECT_TRUE(QTest::qWaitFor([&] { return question() != nullptr; }, kWaitMs));
            // Only checks given an answer update m_asked, so its value comes from the latest check
            // that had one.
            m_asked = question() != nullptr;
            if (m_asked)
                question()->button(answer)->click();
        }
        // Waits for either signal, then requires exactly one of them, so a flow that both started
        // the updater and reported checked fails here.
        EXPECT_TRUE(QTest::qWaitFor([&] { return started.size() + checked.size() > 0; }, kWaitMs));
        EXPECT_EQ(started.size() + checked.size(), 1);
        return started.size() == 1;
    }

    // The box over the window while it is up; one answered before may wait to be deleted.
    QMessageBox *question() const
    {
        // findChildren searches the whole tree below the window, so a box parented deeper is found
        // too.
        for (QMessageBox *box : m_window.findChildren<QMessageBox *>()) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }

    // Gives nullopt when version.cfg does not exist, so a before-and-after comparison also holds
    // when no file was there.
    std::optional<std::string> version() const { return files::readFile(m_app.filePath("version.cfg")); }
    // The demo package records the offered version once the updater has verified and run it.
    bool updaterRan() const
    {
        const std::string offered = std::to_string(site::kOfferedVersion);
        // The expected content is spelled out byte for byte with CR LF endings, with both keys set
        // to the offered version; any other content keeps the wait going until kWaitMs runs out.
        const std::string installed = "[Update]\r\nVersion=" + offered + "\r\nCurVersion=" + offered + "\r\n";
        return QTest::qWaitFor([&] { return version() == installed; }, kWaitMs);
    }

    // An updater that could not finish stays open: it must not outlive the test.
    void TearDown() override
    {
        // canonicalFilePath is empty when no updater was copied, and the isEmpty check then skips
        // every entry.
        const QString program = QFileInfo(m_app.filePath("PMUpdate")).canonicalFilePath();
        // Each numeric entry in /proc is a process whose exe link names its running binary, so
        // only processes running this test's copy of PMUpdate are killed; entries that are not
        // processes have no matching link.
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            if (!program.isEmpty() && QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == program)
                ::kill(pid.toInt(), SIGKILL);
        }
    }

    // Serves the generated update files and counts requests per path, which the tests use to tell
    // whether an updater fetched its log.
    testsite::TestSite m_site;
    QTemporaryDir m_app;
    QWidget m_window;
    jobs::Runner m_jobs;
    bool m_asked = false;
};

// Dismisses the next modal box and records its text.
void dismissNextModalBox(QString *text)
{
    // Parented to qApp so it outlives this function. A modal box runs its own event loop, in which
    // this 10 ms timer still fires, so the box is found while the flow is blocked inside it.
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
            // The timer removes itself only after it has handled one box, so it dismisses the
            // first box and no later ones.
            poll->deleteLater();
        }
    });
    poll->start(10);
}

} // namespace

TEST_F(ClientUpdateFlow, AutoUpdateStartsTheUpdaterWithoutAsking)
{
    install(true);
    // The first setting is on, so the flow starts the updater without a question, and the updater
    // then rewrites version.cfg.
    EXPECT_TRUE(check({true, true}));
    EXPECT_TRUE(updaterRan()) << "the updater installed the offered version";
}

TEST_F(ClientUpdateFlow, AtoUpdateAsksFirst)
{
    install(true);
    // The answer is No: the flow reports checked, and the updater's log on the site is never
    // requested.
    EXPECT_FALSE(check({false, true}, QMessageBox::No));
    EXPECT_TRUE(m_asked);
    EXPECT_EQ(m_site.requestCount("/update/updatelog.log"), 0u) << "no updater ran";

    // A new flow with the same settings asks again, so a No is not kept from one check to the
    // next.
    EXPECT_TRUE(check({false, true}, QMessageBox::Yes)) << "the question comes again at the next check";
    EXPECT_TRUE(updaterRan());
}

TEST_F(ClientUpdateFlow, NoNewerVersionAsksNothingAndWritesNoVersionCfg)
{
    install(false);
    const auto before = version();
    // With no newer version there is nothing to answer. version.cfg must stay exactly as it was,
    // including staying absent if it was absent.
    EXPECT_FALSE(check({false, true}));
    EXPECT_EQ(version(), before);
}

TEST_F(ClientUpdateFlow, WithBothSettingsOffANewerVersionIsOnlyRecorded)
{
    install(true);
    EXPECT_FALSE(check({false, false}));
    // With both settings off, the newer version only appears in version.cfg; value_or turns a
    // missing file into a failed find.
    EXPECT_NE(version().value_or("").find("CurVersion=3"), std::string::npos);
    EXPECT_EQ(m_site.requestCount("/update/updatelog.log"), 0u);
}

TEST_F(ClientUpdateFlow, AMissingUpdaterIsReportedAndTheClientGoesOn)
{
    install(true, false);
    QString message;
    // The timer has to be armed before check, because the error box is modal and opens while check
    // is running.
    dismissNextModalBox(&message);
    // The first setting is on, so the flow tries to start the updater, finds it missing, reports
    // it and ends with checked.
    EXPECT_FALSE(check({true, false}));
    EXPECT_EQ(message, QString::fromUtf8("佩姆自动升级程序破坏，请重新下载安装后再升级！"));
}

// A package manager owns the installed layout: whatever the settings, a newer version is only
// told, with how to get it; the updater never starts and nothing is written beside the programs.
TEST_F(ClientUpdateFlow, TheInstalledLayoutTellsHowToUpgradeAndNeverStartsTheUpdater)
{
    QTemporaryDir root;
    // A system-like layout in a temporary root: the programs go under usr/lib/pemra and the
    // generated site files under usr/share/pemra.
    const QString programs = root.filePath("usr/lib/pemra/");
    ASSERT_TRUE(QDir().mkpath(programs));
    ASSERT_TRUE(QFile::copy(PMUPDATE_PROGRAM, programs + "PMUpdate"));
    ASSERT_TRUE(QFile::copy(PMCODE_LIBRARY, programs + "libpmcode.so"));
    site::install(m_site.root(), root.filePath("usr/share/pemra"), m_site.host(), true);
    // The current values are saved for the restore at the end; qgetenv gives a null QByteArray
    // when a variable is unset.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", root.filePath("home/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath("home/config").toUtf8());
    const core::Installation installation = core::Installation::installed(programs);
    // prepare runs once before both flows, which then write into the redirected data home, as the
    // last checks confirm.
    installation.prepare();

    // Each of the two settings with one flag on gets its own flow and its own message, and in
    // neither may the updater start.
    for (const app::UpdateSettings settings : {app::UpdateSettings {true, false}, app::UpdateSettings {false, true}}) {
        QString message;
        dismissNextModalBox(&message);
        app::UpdateFlow flow(installation, m_jobs, &m_window);
        QSignalSpy started(&flow, &app::UpdateFlow::updaterStarted);
        QSignalSpy checked(&flow, &app::UpdateFlow::checked);
        flow.check(m_site.url("/update/"), [settings] { return settings; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return started.size() + checked.size() > 0; }, kWaitMs));
        EXPECT_EQ(started.size(), 0);
        EXPECT_EQ(checked.size(), 1);
        EXPECT_TRUE(message.contains(QString::fromUtf8("检测到新版本")) && message.contains("apt"))
            << message.toStdString();
    }
    EXPECT_EQ(m_site.requestCount("/update/updatelog.log"), 0u) << "no updater ran";
    EXPECT_FALSE(QFile::exists(programs + "version.tmp"));
    EXPECT_TRUE(QFile::exists(root.filePath("home/data/pemra/version.tmp"))) << "the check ran in the user's folder";
    // A null saved value means the variable was unset before, so it is unset again rather than set
    // to an empty string.
    for (const auto &[name, value] : {std::pair {"XDG_DATA_HOME", dataHome}, std::pair {"XDG_CONFIG_HOME", configHome}})
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
}
