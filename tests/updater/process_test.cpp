// The real updater program in a temporary portable installation that the test site offers an
// update: it installs the package and ends by itself.
#include "common/files.h"
#include "site/generator.h"
#include "site/testsite.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

TEST(UpdaterProcess, InstallsTheOfferedVersionAndEnds)
{
    testsite::TestSite site;
    QTemporaryDir app;
    site::install(site.root(), app.path(), site.host(), true);
    ASSERT_TRUE(QFile::copy(PMUPDATE_PROGRAM, app.filePath("PMUpdate")));
    ASSERT_TRUE(QFile::copy(PMCODE_LIBRARY, app.filePath("libpmcode.so")));

    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    updater.setProcessEnvironment(env);
    updater.setProcessChannelMode(QProcess::ForwardedChannels);
    updater.start(app.filePath("PMUpdate"), {});
    ASSERT_TRUE(updater.waitForFinished(60000)) << "the updater closes once the package runs";
    EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(updater.exitCode(), 0);
    EXPECT_EQ(site.requestCount("/update/pemra-update-" + std::to_string(site::kOfferedVersion) + ".sh.sig"), 1u);

    // The demo package records the offered version beside the programs.
    const std::string offered = std::to_string(site::kOfferedVersion);
    const std::string updated = "[Update]\r\nVersion=" + offered + "\r\nCurVersion=" + offered + "\r\n";
    const auto installed = [&] { return files::readFile(app.filePath("version.cfg")); };
    for (int i = 0; i < 600 && installed() != updated; ++i)
        QThread::msleep(50);
    EXPECT_EQ(installed(), updated) << "the package ran";
}
