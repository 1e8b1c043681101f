// Updating as a person meets it: the staged client, one version behind, finds the new version,
// asks, and on "Yes" hands over to PMUpdate, which installs a signed package larger than any
// page and starts the client at the new version. A package whose signature does not match is
// refused and nothing runs. The programs run as processes on a virtual X display, answered with
// xdotool as a person answers them.
#include "common/files.h"
#include "common/profile.h"
#include "common/signature.h"
#include "formats/datagram.h"
#include "tests/journeys/journey.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

using namespace journey;
using namespace std::chrono_literals;

namespace {

constexpr int kOfferedVersion = 3;
constexpr qint64 kLargePackage = 36 << 20; // beyond the 32 MB a list page may have
// The package arrives over some seconds, as from a real site, so that the updater's window stands
// long enough to be seen; it closes itself within a second of running the package.
constexpr int kPackageRateKb = 6 << 10;
constexpr auto kLookEvery = std::chrono::milliseconds(200);

QString packageName()
{
    return QStringLiteral("pemra-update-%1.sh").arg(kOfferedVersion);
}

// The demo site whose package is padded past the page limit, signed with the site's key, or with
// a signature of something else.
QString siteWithLargePackage(const QTemporaryDir &folder, bool signatureMatches)
{
    const QString root = DemoSite::variant(folder);
    const std::string script = files::readFile(root + "/update/" + packageName()).value();
    std::string package = script + "\n";
    const std::string filler = "# padding that makes the package larger than a page may be\n";
    while (qint64(package.size()) < kLargePackage)
        package += filler;
    const std::string key = files::readFile(DemoSite::generated() + "-keys/update.key").value();
    DemoSite::replaceFile(root, "update/" + packageName(), package);
    QFile::setPermissions(root + "/update/" + packageName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    DemoSite::replaceFile(
        root, "update/" + packageName() + ".sig", signature::sign(key, signatureMatches ? package : script));
    return root;
}

// A virtual X display of the test's own, with xdotool to act on it.
class Display {
public:
    Display()
    {
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (m_server.waitForReadyRead(20000))
            m_name = ":" + QString::fromLatin1(m_server.readLine()).trimmed();
    }
    ~Display()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }
    QString name() const { return m_name; }

    // The id of a visible window whose title is title, waiting up to limit; empty when none shows.
    QString windowTitled(const QString &title, std::chrono::milliseconds limit) const
    {
        QString found;
        lookUntil([&] { return !(found = visibleWindow(title)).isEmpty(); }, limit);
        return found;
    }
    // True once no visible window is titled title, waiting up to limit.
    bool windowGone(const QString &title, std::chrono::milliseconds limit) const
    {
        return lookUntil([&] { return visibleWindow(title).isEmpty(); }, limit);
    }
    void pressKey(const QString &window, const QString &key) const
    {
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", key});
    }
    void keepPicture(const QString &window, const QString &name) const
    {
        const QString folder = qEnvironmentVariable("PEMRA_JOURNEY_PICTURES");
        if (folder.isEmpty())
            return;
        QProcess import;
        import.setProcessEnvironment(environment());
        import.start("import", {"-window", window, folder + "/" + name + ".png"});
        import.waitForFinished();
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_name);
        env.remove("QT_QPA_PLATFORM");
        return env;
    }

private:
    QString visibleWindow(const QString &title) const
    {
        return xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).section('\n', 0, 0);
    }
    // Looks at the display every kLookEvery until seen holds, the event loop running in between.
    static bool lookUntil(const std::function<bool()> &seen, std::chrono::milliseconds limit)
    {
        QElapsedTimer sinceLook;
        return WaitUntil(
            [&] {
                if (sinceLook.isValid() && sinceLook.elapsed() < kLookEvery.count())
                    return false;
                sinceLook.start();
                return seen();
            },
            limit);
    }
    QString xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start("xdotool", arguments);
        tool.waitForFinished();
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    QProcess m_server;
    QString m_name;
};

} // namespace

class Updating : public Journey {
protected:
    void SetUp() override
    {
        DemoSite::install(appDir(), true);
        for (const auto &[from, to] : {std::pair {PEMRA_PROGRAM, "pemra"}, std::pair {PMUPDATE_PROGRAM, "PMUpdate"},
                 std::pair {PMCODE_LIBRARY, "libpmcode.so"}})
            ASSERT_TRUE(QFile::copy(from, appFile(to)));
        profile::ProfileFile config(appFile("Config.ini"));
        config.writeBool("Setup", "AtoUpdate", true);
        config.writeBool("Setup", "AutoUpdate", false);
        ASSERT_TRUE(!display.name().isEmpty()) << "Xvfb could not start";
    }

    // Every program of the installation still running ends with the journey.
    void TearDown() override
    {
        for (const char *name : {"pemra", "PMUpdate"}) {
            const QString program = QFileInfo(appFile(name)).canonicalFilePath();
            for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
                if (!program.isEmpty() && QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == program)
                    ::kill(pid.toInt(), SIGKILL);
            }
        }
    }

    void startClient(QProcess &client)
    {
        QProcessEnvironment env = display.environment();
        env.insert("HOME", appFile("home"));
        env.insert("XDG_CONFIG_HOME", appFile("home/.config"));
        env.insert("XDG_RUNTIME_DIR", appFile("home"));
        QDir().mkpath(appFile("home"));
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(appFile("pemra"), {});
        ASSERT_TRUE(client.waitForStarted());
    }

    // "Yes" on the client's question about the new version, pressed again while the box is still
    // up, as a person does when a key press went to a window that was not yet ready for it.
    void answerYes()
    {
        const QString question = display.windowTitled(kQuestionTitle, 30s);
        ASSERT_FALSE(question.isEmpty()) << "the client asks about the new version";
        bool closed = false;
        for (int press = 0; press < 10 && !closed; ++press) {
            display.pressKey(question, "Return");
            closed = display.windowGone(kQuestionTitle, 1s);
        }
        EXPECT_TRUE(closed) << "the question closes on Enter";
    }

    bool updaterRuns() const { return !display.windowTitled(kUpdaterTitle, 100ms).isEmpty(); }
    std::optional<std::string> version() const { return files::readFile(appFile("version.cfg")); }

    Display display;
    const QString kQuestionTitle = u8("佩姆（Pemra）");
    const QString kUpdaterTitle = u8("佩姆（Pemra）升级更新工具");
};

TEST_F(Updating, ALargeSignedPackageIsInstalledAndTheClientComesBackAtTheNewVersion)
{
    QTemporaryDir folder;
    DemoSite site(siteWithLargePackage(folder, true), kPackageRateKb);
    PresenceReceiver statistics(presence::kPort);
    QProcess client;
    startClient(client);
    answerYes();
    const QString updater = display.windowTitled(kUpdaterTitle, 60s);
    ASSERT_FALSE(updater.isEmpty()) << "the updater shows its window";
    display.keepPicture(updater, "updater");

    const std::string offered = std::to_string(kOfferedVersion);
    EXPECT_TRUE(WaitUntil(
        [&] { return version() == "[Update]\r\nVersion=" + offered + "\r\nCurVersion=" + offered + "\r\n"; }, 120s))
        << "the package records the new version";
    // The first client says Start once, and a second copy started while it runs hands over to it
    // and says nothing: a second Start, with the first client gone, is the client come back.
    // QProcess learns of the end through the event loop, which WaitUntil runs.
    ASSERT_TRUE(WaitUntil([&] { return client.state() == QProcess::NotRunning; }, 60s))
        << "the first client ends once the updater runs";
    int starts = 0;
    WaitUntil(
        [&] {
            while (const auto datagram = statistics.next(0))
                starts += datagram->type == presence::DatagramType::Start;
            return starts >= 2;
        },
        60s);
    EXPECT_EQ(starts, 2) << "the client started again after the first one ended";
    EXPECT_EQ(site.count(("/update/" + packageName()).toStdString()), 1u);
}

TEST_F(Updating, APackageWhoseSignatureDoesNotMatchIsRefusedAndNothingRuns)
{
    QTemporaryDir folder;
    DemoSite site(siteWithLargePackage(folder, false), kPackageRateKb);
    QProcess client;
    startClient(client);
    answerYes();
    ASSERT_TRUE(WaitUntil([&] { return site.count(("/update/" + packageName() + ".sig").toStdString()) > 0; }, 120s));
    WaitUntil([] { return false; }, 3s);
    EXPECT_NE(version().value_or("").find("\r\nVersion=2\r\n"), std::string::npos) << "nothing was installed";
    EXPECT_TRUE(QDir(appDir()).entryList({packageName() + "*"}).isEmpty()) << "the refused package is not kept";
    EXPECT_TRUE(updaterRuns()) << "the updater stays open to say why";
}
