/*
 * Tests the updater's site settings: the host is read from Config.ini's base64 ServerIP and the
 * update URL is built from it. A version check against a loopback test site leaves only
 * version.tmp in the application folder.
 */
#include "common/files.h"
#include "common/gbk.h"
#include "pmcode/pmcode.hpp"
#include "site/testsite.h"
#include "updater/core/updatesite.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes bytes to dir/name, creating any missing parent folders first, since name may hold
// subfolders such as update/version.tmp.
void put(const QString &dir, const QString &name, const std::string &bytes)
{
    QDir().mkpath(QFileInfo(dir + "/" + name).absolutePath());
    files::writeFileAtomically(dir + "/" + name, bytes);
}

} // namespace

TEST(UpdateSite, AddressesComeFromTheClientsServerIP)
{
    QTemporaryDir app;
    const std::string appDir = gbk::fromPath(app.path()) + "/";
    put(app.path(), "Config.ini", "[Config]\r\nServerIP=" + pmcode::base64Encode("site.example:81") + "\r\n");
    const updater::UpdateSite site = updater::loadUpdateSite(appDir);
    EXPECT_EQ(site.host, "site.example:81");
    EXPECT_EQ(site.updateBase, "http://site.example:81/update/");

    QTemporaryDir bare;
    EXPECT_EQ(updater::loadUpdateSite(gbk::fromPath(bare.path()) + "/").updateBase, "http:///update/");
}

// Whether an offer is newer is the shared check's matter; the updater's own part is that it
// writes version.tmp and nothing else.
TEST(UpdateSite, VersionCheckWritesOnlyVersionTmp)
{
    const std::string offer = "[Version]\r\nVersionTemp=1\r\n";
    QTemporaryDir served;
    put(served.path(), "update/version.tmp", offer);
    testsite::TestSite site(served.path());
    QTemporaryDir app;
    EXPECT_TRUE(updater::CheckNewVersion({gbk::fromPath(app.path()) + "/", site.host(), site.url("/update/")}));
    // The application folder starts empty, so a single entry shows that nothing besides
    // version.tmp was written.
    EXPECT_EQ(QDir(app.path()).entryList(QDir::Files), QStringList {"version.tmp"});
    EXPECT_EQ(files::readFile(app.filePath("version.tmp")), offer);
}
