// The updater window against the test site, from a temporary installation staged for an update.
#include "common/files.h"
#include "common/gbk.h"
#include "common/http.h"
#include "common/signature.h"
#include "site/generator.h"
#include "site/testsite.h"
#include "updater/gui/frmupdater.h"
#include "updater/gui/logsplitter.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The longest time any QTRY wait lasts before the test fails.
constexpr int kWaitMs = 20000;
const std::string kPackage = "pemra-update-" + std::to_string(site::kOfferedVersion) + ".sh";
// version.cfg as the staged installation holds it, with CRLF line ends.
const std::string kInstalled = "[Update]\r\nVersion=2\r\nCurVersion=2\r\n";

// Each test gets its own test site and temporary installation, staged with an update on offer.
class UpdaterWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        site::install(m_site.root(), m_app.path(), m_site.host(), true);
        ASSERT_EQ(version(), kInstalled);
    }

    std::unique_ptr<updater::TuFrmMain> open()
    {
        // The installation path is passed in GBK with a trailing slash. The short retry wait keeps
        // the retry tests quick.
        auto window = std::make_unique<updater::TuFrmMain>(gbk::fromPath(m_app.path()) + "/", m_jobs);
        window->setRetryWait(std::chrono::milliseconds(50));
        window->show();
        return window;
    }

    std::string served(const std::string &name) const
    {
        return *files::readFile(m_site.root() + "/update/" + QString::fromStdString(name));
    }
    // Writes atomically into the site's update folder, which replaces what the site serves.
    void serve(const std::string &name, const std::string &bytes)
    {
        files::writeFileAtomically(m_site.root() + "/update/" + QString::fromStdString(name), bytes);
    }
    std::optional<std::string> version() const { return files::readFile(m_app.filePath("version.cfg")); }
    QString installed(const std::string &name) const { return m_app.filePath(QString::fromStdString(name)); }

    testsite::TestSite m_site;
    QTemporaryDir m_app;
    jobs::Runner m_jobs;
};

bool logHas(const updater::TuFrmMain &window, const char *utf8)
{
    return window.updateLog()->toPlainText().contains(QString::fromUtf8(utf8));
}

} // namespace

TEST_F(UpdaterWindow, NewerVersionIsDownloadedVerifiedRunAndTheWindowCloses)
{
    const auto window = open();
    // The log already shows the update notes when open returns, with no wait.
    EXPECT_TRUE(logHas(*window, "更新说明")) << window->updateLog()->toPlainText().toStdString();
    EXPECT_FALSE(window->dateTimeLabel()->text().isEmpty());

    // The window hides itself once done. The progress bar's maximum and value then both equal the
    // package size.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);
    EXPECT_TRUE(window->finished());
    const int size = int(served(kPackage).size());
    EXPECT_EQ(window->pbUpdate()->maximum(), size);
    EXPECT_EQ(window->pbUpdate()->value(), size);
    EXPECT_EQ(files::readFile(installed(kPackage)), served(kPackage));
    EXPECT_TRUE(QFileInfo(installed(kPackage)).isExecutable());
    // The demo package records the offered version: the sign that it ran.
    const std::string offered = std::to_string(site::kOfferedVersion);
    const std::string updated = "[Update]\r\nVersion=" + offered + "\r\nCurVersion=" + offered + "\r\n";
    // Polled, since the package may finish after the window has hidden.
    QTRY_VERIFY_WITH_TIMEOUT(version() == updated, kWaitMs);
}

// A package is no page: one larger than the cap on pages is fetched, verified and run.
TEST_F(UpdaterWindow, APackageLargerThanAnyPageIsInstalled)
{
    // The filler is 1024 bytes past http::kPageSizeLimit. The script's exit 0 comes before the
    // filler's single line of # characters. The package is signed again with the site's key so
    // that it verifies.
    const std::string filler(size_t(http::kPageSizeLimit) + 1024, '#');
    const std::string package = served(kPackage) + "exit 0\n" + filler + "\n";
    const auto privateKey = files::readFile(site::foldersOf(m_site.root()).keys + "/update.key");
    ASSERT_TRUE(privateKey);
    serve(kPackage, package);
    serve(kPackage + ".sig", signature::sign(*privateKey, package));

    const auto window = open();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);
    EXPECT_TRUE(files::readFile(installed(kPackage)) == package);
    const std::string offered = std::to_string(site::kOfferedVersion);
    QTRY_VERIFY_WITH_TIMEOUT(
        version() == "[Update]\r\nVersion=" + offered + "\r\nCurVersion=" + offered + "\r\n", kWaitMs);
}

TEST_F(UpdaterWindow, APackageThatDoesNotVerifyNeverRuns)
{
    const std::string package = served(kPackage);
    const std::string signature = served(kPackage + ".sig");
    std::string changedPackage = package;
    // Flips one bit in the middle of the package, and one bit of byte 10 of the signature.
    changedPackage[changedPackage.size() / 2] ^= 0x01;
    std::string badSignature = signature;
    badSignature[10] ^= 0x01;
    const struct {
        const char *what;
        std::string package;
        std::optional<std::string> signature; // nothing: not served
        const char *message;
    } cases[] = {
        {"bad signature", package, badSignature, "更新包校验失败，已停止安装"},
        {"truncated signature", package, signature.substr(0, 32), "更新包校验失败，已停止安装"},
        {"package changed by one byte", changedPackage, signature, "更新包校验失败，已停止安装"},
        {"missing signature", package, std::nullopt, "更新包签名下载失败，已停止安装"},
    };
    // Each case serves its package and signature (or removes the signature). At the end it serves
    // the good signature again for the next case.
    for (const auto &c : cases) {
        serve(kPackage, c.package);
        if (c.signature)
            serve(kPackage + ".sig", *c.signature);
        else
            QFile::remove(m_site.root() + "/update/" + QString::fromStdString(kPackage + ".sig"));

        const auto window = open();
        QTRY_VERIFY_WITH_TIMEOUT(logHas(*window, c.message), kWaitMs);
        // No file starting with the package's name is left behind, so neither the package nor its
        // signature stays in the installation.
        EXPECT_EQ(QDir(m_app.path()).entryList({QString::fromStdString(kPackage) + "*"}, QDir::Files), QStringList())
            << c.what << ": the package is deleted";
        EXPECT_EQ(version(), kInstalled) << c.what << ": nothing ran";
        EXPECT_FALSE(window->finished()) << c.what << ": so tmrIsFinish never closes the window";
        EXPECT_TRUE(window->isVisible()) << c.what;
        serve(kPackage + ".sig", signature);
    }
}

TEST_F(UpdaterWindow, FailedTransfersAreRetriedOnceAndReported)
{
    const struct {
        const char *what;
        std::string path;
        const char *message;
    } cases[] = {
        {"update.txt missing", "/update/update.txt", "获取更新包地址失败"},
        {"package missing", "/update/" + kPackage, "更新包下载失败，已停止安装"},
    };
    // The 404 makes the path fail; two requests mean one retry. clearFault restores the path for
    // the next case.
    for (const auto &c : cases) {
        m_site.clearRequests();
        m_site.failWith(c.path, 404);
        const auto window = open();
        QTRY_VERIFY_WITH_TIMEOUT(logHas(*window, c.message), kWaitMs);
        EXPECT_EQ(m_site.requestCount(c.path), 2u) << c.what;
        EXPECT_FALSE(QFile::exists(installed(kPackage))) << c.what;
        EXPECT_EQ(version(), kInstalled) << c.what;
        EXPECT_TRUE(window->isVisible()) << c.what;
        m_site.clearFault(c.path);
    }
}

TEST_F(UpdaterWindow, AnUpdateTxtWithALineBreakNamesNoPlainFile)
{
    // The trailing CRLF makes the name invalid, so it is refused before any request for the
    // package.
    serve("update.txt", m_site.url("/update/" + kPackage) + "\r\n");
    const auto window = open();
    QTRY_VERIFY_WITH_TIMEOUT(logHas(*window, "更新包名称不合法，已停止安装"), kWaitMs);
    EXPECT_EQ(m_site.requestCount("/update/" + kPackage), 0u);
    EXPECT_EQ(version(), kInstalled);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(UpdaterWindow, AnUnverifiedPackageNeverReplacesAFileOfTheInstallation)
{
    const std::string publicKey = *files::readFile(installed("update.pub"));
    // update.txt names the installation's own key file as the package. No signature is served for
    // it, so the download stops and the installed key is left as it was.
    serve("update.pub", "not a package");
    serve("update.txt", m_site.url("/update/update.pub"));
    const auto window = open();
    QTRY_VERIFY_WITH_TIMEOUT(logHas(*window, "更新包签名下载失败，已停止安装"), kWaitMs);
    EXPECT_EQ(files::readFile(installed("update.pub")), publicKey);
    EXPECT_FALSE(QFile::exists(installed("update.pub.unverified")));
}

TEST_F(UpdaterWindow, WithoutThePublicKeyNothingIsInstalled)
{
    // Without the public key, the package is never requested.
    QFile::remove(installed("update.pub"));
    const auto window = open();
    QTRY_VERIFY_WITH_TIMEOUT(logHas(*window, "缺少更新校验公钥"), kWaitMs);
    EXPECT_EQ(m_site.requestCount("/update/" + kPackage), 0u);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(UpdaterWindow, MissingLogMeansNoConnectionAndNoVersionCheck)
{
    // A missing update log counts as no connection, so version.tmp is neither fetched nor written.
    m_site.failWith("/update/updatelog.log", 404);
    const auto window = open();
    EXPECT_FALSE(window->connected());
    EXPECT_EQ(window->updateLog()->toPlainText(), QString::fromUtf8("连接服务器失败，请检查网络设置！"));
    EXPECT_EQ(m_site.requestCount("/update/version.tmp"), 0u);
    EXPECT_FALSE(QFile::exists(installed("version.tmp")));
    EXPECT_TRUE(window->isVisible());

    // The user may still fetch the package: it is installed whatever the versions say.
    window->stopButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);
    EXPECT_TRUE(window->finished());
}

TEST_F(UpdaterWindow, NoNewerVersionSaysSoAndCloses)
{
    // Staging without an offer leaves the versions equal. The window stays until Ok is clicked,
    // and version.cfg is left as it was.
    site::install(m_site.root(), m_app.path(), m_site.host(), false);
    const std::optional<std::string> current = version();
    const auto window = open();
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = window->findChild<QMessageBox *>()) != nullptr, kWaitMs);
    EXPECT_EQ(box->text(), QString::fromUtf8("佩姆(Pemra)当前版本已经是最新版本"));
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
    EXPECT_TRUE(window->isVisible());
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);
    EXPECT_EQ(version(), current);
    EXPECT_EQ(m_site.requestCount("/update/" + kPackage), 0u);
}

TEST_F(UpdaterWindow, ClickingTheSplitterCollapsesAndReopensTheLog)
{
    // Failing the log keeps the window idle for the splitter checks. Clicking the handle collapses
    // the window from 262 to 132 in height, and a second click restores 262.
    m_site.failWith("/update/updatelog.log", 404);
    const auto window = open();
    EXPECT_EQ(window->size(), QSize(430, 262));
    QSplitterHandle *handle = window->logSplitter()->handle(1);
    QTest::mouseClick(handle, Qt::LeftButton);
    EXPECT_FALSE(window->logOpen());
    EXPECT_EQ(window->height(), 132);
    QTest::mouseClick(handle, Qt::LeftButton);
    EXPECT_TRUE(window->logOpen());
    EXPECT_EQ(window->height(), 262);
}
