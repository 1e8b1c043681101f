#include "files.h"
#include "gbk.h"
#include "pmcode.hpp"
#include "testsite.h"
#include "updatedown.h"
#include "updatesite.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
    const updater::UpdateSite site = updater::LoadUpdateSite(appDir);
    EXPECT_EQ(site.host, "site.example:81");
    EXPECT_EQ(site.updateBase, "http://site.example:81/update/");

    QTemporaryDir bare;
    EXPECT_EQ(updater::LoadUpdateSite(gbk::fromPath(bare.path()) + "/").updateBase, "http:///update/");
}

TEST(UpdateSite, VersionCheckReadsTheSitesFileAndWritesOnlyVersionTmp)
{
    const std::string installed = "[Update]\r\nVersion=15\r\nCurVersion=15\r\n";
    const struct {
        const char *what;
        std::string served; // empty: not served
        bool newer;
    } cases[] = {
        {"newer", "[Version]\r\nVersionTemp=16\r\nCurVersionTemp=7\r\n", true},
        {"equal", "[Version]\r\nVersionTemp=15\r\n", false},
        {"older", "[Version]\r\nVersionTemp=14\r\n", false},
        {"hexadecimal 0x", "[Version]\r\nVersionTemp=0x10\r\n", true},
        {"hexadecimal $", "[version]\r\nversiontemp=$10\r\n", true},
        {"broken number", "[Version]\r\nVersionTemp=12a\r\n", false},
        {"wrong section", "[Update]\r\nVersionTemp=99\r\n", false},
        {"missing on the site", "", false},
    };
    for (const auto &c : cases) {
        QTemporaryDir served;
        if (!c.served.empty())
            put(served.path(), "update/version.tmp", c.served);
        testsite::TestSite site(served.path());
        QTemporaryDir app;
        put(app.path(), "version.cfg", installed);
        const updater::UpdateSite where{gbk::fromPath(app.path()) + "/", site.host(), site.url("/update/")};

        EXPECT_EQ(updater::CheckNewVersion(where), c.newer) << c.what;
        EXPECT_EQ(files::readFile(app.filePath("version.cfg")), installed) << c.what;
        EXPECT_EQ(files::readFile(app.filePath("version.tmp")),
                  c.served.empty() ? std::nullopt : std::optional(c.served)) << c.what;
        EXPECT_EQ(QDir(app.path()).entryList(QDir::Files).size(), c.served.empty() ? 1 : 2) << c.what;
    }
}

TEST(UpdateSite, WithoutVersionCfgAnyPositiveOfferIsNewer)
{
    QTemporaryDir served;
    put(served.path(), "update/version.tmp", "[Version]\r\nVersionTemp=1\r\n");
    testsite::TestSite site(served.path());
    QTemporaryDir app;
    EXPECT_TRUE(updater::CheckNewVersion({gbk::fromPath(app.path()) + "/", site.host(), site.url("/update/")}));
    EXPECT_FALSE(QFile::exists(app.filePath("version.cfg"))) << "the updater never writes version.cfg";
}

TEST(UpdateDown, PackageNameIsTheLastSegment)
{
    const struct {
        const char *address;
        const char *name;
    } cases[] = {
        {"http://h/update/pkg/setup.exe", "setup.exe"},
        {"http://h/update/", ""},
        {"http://h/update/setup.exe?v=2", "setup.exe?v=2"},
        {"setup.exe", "setup.exe"},
        {"http://h/update/setup.exe\r\n", "setup.exe\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(updater::LastUrlSegment(c.address), c.name) << c.address;
}
