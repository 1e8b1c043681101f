#include "client/core/updates/updatecheck.h"
#include "common/files.h"
#include "common/gbk.h"
#include "site/testsite.h"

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

// Whether an offer is newer is the shared check's matter; the client's own part is that only a
// newer offer records its companion number in version.cfg.
TEST(ClientUpdateCheck, OnlyANewerOfferRecordsItsCompanionNumber)
{
    const std::string installed = "[Update]\r\nVersion=15\r\nCurVersion=4\r\n";
    const struct {
        const char *what;
        std::string installed; // empty: no version.cfg
        std::string served;
        bool newer;
        std::string after; // version.cfg afterwards
    } cases[] = {
        {"newer", installed, "[Version]\r\nVersionTemp=16\r\nCurVersionTemp=9\r\n", true,
            "[Update]\r\nVersion=15\r\nCurVersion=9\r\n"},
        {"equal", installed, "[Version]\r\nVersionTemp=15\r\nCurVersionTemp=9\r\n", false, installed},
        {"no version.cfg", "", "[Version]\r\nVersionTemp=1\r\nCurVersionTemp=2\r\n", true,
            "[Update]\r\nVersion=0\r\nCurVersion=2\r\n"},
    };
    for (const auto &c : cases) {
        QTemporaryDir served;
        put(served.path(), "update/version.tmp", c.served);
        testsite::TestSite site(served.path());
        QTemporaryDir app;
        if (!c.installed.empty())
            put(app.path(), "version.cfg", c.installed);

        EXPECT_EQ(updates::CheckNewVersion(site.url("/update/"), core::Installation::portable(app.path())), c.newer)
            << c.what;
        EXPECT_EQ(files::readFile(app.filePath("version.cfg")), c.after) << c.what;
    }
}
