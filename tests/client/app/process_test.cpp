// The real client program started from a temporary portable installation.
#include "tests/support/presencereceiver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class PortableInstallation {
public:
    // Copies the built client program and its library into the temporary folder, so the
    // installation's own directory is where the program runs from.
    PortableInstallation()
    {
        for (const char *folder : {"data", "list", "doc", "swf", "home"})
            QDir(m_dir.path()).mkpath(folder);
        EXPECT_TRUE(QFile::copy(PEMRA_PROGRAM, program()));
        EXPECT_TRUE(QFile::copy(PMCODE_LIBRARY, m_dir.filePath("libpmcode.so")));
    }

    QString program() const { return m_dir.filePath("pemra"); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    void writeConfig(const QByteArray &text) const
    {
        QFile file(path("Config.ini"));
        // A failed open returns from writeConfig alone, leaving the file unwritten.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray config() const
    {
        QFile file(path("Config.ini"));
        // Returns an empty array when the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void start(QProcess &process) const
    {
        // HOME and the XDG folders point inside the installation, so the desktop file and any
        // per-user data land in the temporary folder; the offscreen platform lets the client run
        // without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("home/.config"));
        env.insert("XDG_RUNTIME_DIR", path("home"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        // The child's standard error goes to the test's output, which keeps its messages visible.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program(), {});
        ASSERT_TRUE(process.waitForStarted());
    }

private:
    QTemporaryDir m_dir;
};

// Asks the process to end and kills it if it is still running after 10 s; the last wait collects
// the killed process.
void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished();
}

} // namespace

TEST(ClientProcess, FirstRunWritesEveryKeyAndASecondCopyHandsOver)
{
    // The real program sends to the fixed presence::kPort, so the receiver listens there.
    PresenceReceiver receiver(presence::kPort);
    PortableInstallation installation;
    // Only ServerIP is given, so every other key in the file comes from the client's first run.
    installation.writeConfig("[Config]\r\nServerIP=MTI3LjAuMC4xOjE=\r\n");

    QProcess first;
    installation.start(first);
    // Up to 30 s is allowed for the program to start and send its first datagram.
    const auto start = receiver.next(30000);
    ASSERT_TRUE(start) << "the first copy reports its start";
    EXPECT_EQ(start->type, presence::DatagramType::Start);
    EXPECT_EQ(receiver.next()->type, presence::DatagramType::Online);

    // The absolute installation path with a trailing "/", which the defaults for DownDirPath and
    // ReadDirPath are built from.
    const QByteArray app = QDir(installation.path("")).absolutePath().toUtf8() + "/";
    // Exact bytes: key order, sections and CRLF line ends must all match what the client writes.
    const QByteArray expected = "[Config]\r\nServerIP=MTI3LjAuMC4xOjE=\r\nServerListURL=\r\n"
                                "[Read]\r\nShowMode=0\r\nIsShowModeTips=1\r\n"
                                "[Setup]\r\nAutoRun=0\r\nOpenCloseWnd=1\r\nAutoMin=0\r\nDowndir=1\r\n"
                                "DownDirPath="
        + app
        + "doc/\r\nPemraDownDir=1\r\nDownPrio=1\r\nIsSaveFile=1\r\n"
          "DownedTips=1\r\nReadDir=1\r\nReadDirPath="
        + app
        + "swf/\r\nReadSaveDir=1\r\n"
          "CloseDelFile=0\r\nShowMaxTips=1\r\nShowMax=0\r\nAutoUpdate=1\r\nAtoUpdate=0\r\n"
          "IsClose=1\r\nFristRun=0\r\n";
    EXPECT_EQ(installation.config().toStdString(), expected.toStdString());
    // The desktop shortcut goes below HOME, which start() points at the installation's "home"
    // folder.
    EXPECT_TRUE(QFile::exists(installation.path("home/Desktop/") + QString::fromUtf8("佩姆(Pemra).desktop")));

    QProcess second;
    // The second copy uses the same installation and environment as the first.
    installation.start(second);
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second copy hands over and ends";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second copy ends with code 0 and sends no datagram, while the first keeps running.
    EXPECT_FALSE(receiver.next(500)) << "the second copy sends nothing";
    EXPECT_EQ(first.state(), QProcess::Running);
    stop(first);
}

TEST(ClientProcess, EverySettingSurvivesRestarts)
{
    PresenceReceiver receiver(presence::kPort);
    PortableInstallation installation;
    // Every setting away from its default, in the order the client writes them.
    const QByteArray config = QString::fromUtf8(
        "[Config]\r\nServerIP=MTI3LjAuMC4xOjE=\r\nServerListURL=\r\n"
        "[Read]\r\nShowMode=1\r\nIsShowModeTips=0\r\n"
        "[Setup]\r\nAutoRun=1\r\nOpenCloseWnd=0\r\nAutoMin=1\r\nDowndir=0\r\nDownDirPath=/下载 目录/\r\n"
        "PemraDownDir=0\r\nDownPrio=0\r\nIsSaveFile=0\r\nDownedTips=0\r\nReadDir=0\r\nReadDirPath=/阅读 目录/\r\n"
        "ReadSaveDir=0\r\nCloseDelFile=1\r\nShowMaxTips=0\r\nShowMax=1\r\nAutoUpdate=0\r\nAtoUpdate=1\r\n"
        "IsClose=0\r\nFristRun=0\r\n")
                                  .toLocal8Bit();
    installation.writeConfig(config);
    // Two full runs, each ending with stop(); after each, the file must still equal the written
    // text byte for byte.
    for (int run = 0; run < 2; ++run) {
        QProcess client;
        installation.start(client);
        const auto start = receiver.next(30000);
        ASSERT_TRUE(start) << "run " << run;
        EXPECT_EQ(start->type, presence::DatagramType::Start);
        stop(client);
        // Drains the remaining datagrams, so the next run's first next() sees its own Start.
        while (receiver.next(200)) { }
        EXPECT_EQ(installation.config().toStdString(), config.toStdString()) << "run " << run;
    }
}
