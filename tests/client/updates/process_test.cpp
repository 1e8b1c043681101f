// The real client with the real updater beside it, in a temporary portable installation of
// the test site.
#include "common/files.h"
#include "site/generator.h"
#include "site/testsite.h"
#include "tests/support/presencereceiver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Each test copies the built client, updater and library into a temporary portable installation of
// the test site. It runs the client there with its own home folder and follows it through its
// presence datagrams.
class ClientUpdateProcess : public ::testing::Test {
protected:
    void install(bool offerUpdate)
    {
        // offerUpdate is true for the test that expects a newer version to be offered and false
        // for the one that does not.
        site::install(m_site.root(), m_app.path(), m_site.host(), offerUpdate);
        QDir(m_app.path()).mkpath("home");
        ASSERT_TRUE(QFile::copy(PEMRA_PROGRAM, m_app.filePath("pemra")));
        ASSERT_TRUE(QFile::copy(PMUPDATE_PROGRAM, m_app.filePath("PMUpdate")));
        ASSERT_TRUE(QFile::copy(PMCODE_LIBRARY, m_app.filePath("libpmcode.so")));
        // Keeps version.cfg as installed, so it can be compared after the run.
        m_before = version();
    }

    void start(QProcess &client)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home, config and runtime folders inside the installation keep the client away from the
        // user's own settings and sockets; the offscreen platform lets it start without a display.
        env.insert("HOME", m_app.filePath("home"));
        env.insert("XDG_CONFIG_HOME", m_app.filePath("home/.config"));
        env.insert("XDG_RUNTIME_DIR", m_app.filePath("home"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(m_app.filePath("pemra"), {});
        ASSERT_TRUE(client.waitForStarted());
    }

    std::optional<std::string> version() const { return files::readFile(m_app.filePath("version.cfg")); }

    // Every program of the installation still running (the client the package started again,
    // an updater that could not finish) ends with the test.
    void TearDown() override
    {
        for (const char *name : {"pemra", "PMUpdate"}) {
            // canonicalFilePath resolves links so it can be compared with the targets of
            // /proc/<pid>/exe; it is empty when the file is gone, and then nothing is killed.
            const QString program = QFileInfo(m_app.filePath(name)).canonicalFilePath();
            for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
                if (!program.isEmpty() && QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == program)
                    ::kill(pid.toInt(), SIGKILL);
            }
        }
    }

    // Binds the presence port before the client starts, so none of the client's datagrams are
    // missed.
    PresenceReceiver m_receiver {presence::kPort};
    testsite::TestSite m_site;
    QTemporaryDir m_app;
    std::optional<std::string> m_before;
};

} // namespace

TEST_F(ClientUpdateProcess, NewerVersionHandsOverToTheUpdaterAndTheClientComesBackUpdated)
{
    install(true);
    QProcess client;
    start(client);
    // Up to 30 s is allowed for the client to start and announce itself.
    ASSERT_EQ(m_receiver.next(30000)->type, presence::DatagramType::Start);
    EXPECT_EQ(m_receiver.next()->type, presence::DatagramType::Online);

    ASSERT_TRUE(client.waitForFinished(30000)) << "AutoUpdate: the client ends once the updater runs";
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFile::exists(m_app.filePath("data/downloadingList.dat"))) << "no task list was saved";

    // The next datagram is the start of the client the package started again: no exit came before it.
    const auto next = m_receiver.next(60000);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->type, presence::DatagramType::Start);
    const std::string offered = std::to_string(site::kOfferedVersion);
    // After the update, both Version and CurVersion in version.cfg hold the offered number.
    EXPECT_EQ(version(), "[Update]\r\nVersion=" + offered + "\r\nCurVersion=" + offered + "\r\n");
    EXPECT_EQ(m_site.requestCount("/update/pemra-update-" + offered + ".sh.sig"), 1u);
}

TEST_F(ClientUpdateProcess, NoNewerVersionLeavesVersionCfgAndStillRefreshesTheCategories)
{
    install(false);
    QProcess client;
    start(client);
    ASSERT_EQ(m_receiver.next(30000)->type, presence::DatagramType::Start);
    // Polls up to 600 times at 50 ms, about 30 s, until the category file has been requested.
    for (int i = 0; i < 600 && m_site.requestCount("/update/PMClass.tmp") == 0; ++i)
        QThread::msleep(50);
    EXPECT_EQ(m_site.requestCount("/update/version.tmp"), 1u);
    EXPECT_EQ(m_site.requestCount("/update/PMClass.tmp"), 1u);
    EXPECT_EQ(m_site.requestCount("/update/updatelog.log"), 0u) << "no updater started";
    EXPECT_EQ(client.state(), QProcess::Running);
    EXPECT_EQ(version(), m_before);
    client.kill();
    client.waitForFinished();
}
