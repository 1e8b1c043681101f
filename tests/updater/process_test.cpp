// The real updater program in a temporary portable installation that the test site offers an
// update: it installs the package and ends by itself.
#include "files.h"
#include "generator.h"
#include "testsite.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(UpdaterProcess, InstallsTheOfferedVersionAndEnds)
{
    testsite::TestSite site;
    QTemporaryDir app;
    site::Install(site.root(), app.path(), site.host(), true);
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

    const std::string offered = "Version=" + std::to_string(site::kOfferedVersion);
    for (int i = 0; i < 600 && files::readFile(app.filePath("version.cfg")).value_or("").find(offered) == std::string::npos; ++i)
        QThread::msleep(50);
    EXPECT_NE(files::readFile(app.filePath("version.cfg")).value_or("").find(offered), std::string::npos)
        << "the package ran";
}
