#include "client/core/updates/updatecheck.h"
#include "common/files.h"
#include "common/gbk.h"
#include "common/jobs.h"
#include "site/testsite.h"
#include "tests/support/waiting.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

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

// A newer offer whose number cannot be recorded fails the check; the job's failure reaches the
// one who waits for the answer instead of passing for "no update".
TEST(ClientUpdateCheck, AnOfferThatCannotBeRecordedReachesTheCallerAsAFailure)
{
    QTemporaryDir served;
    put(served.path(), "update/version.tmp", "[Version]\r\nVersionTemp=16\r\nCurVersionTemp=9\r\n");
    testsite::TestSite site(served.path());
    QTemporaryDir app;
    ASSERT_TRUE(QDir(app.path()).mkdir("version.cfg")); // a folder where the file is written
    jobs::Runner runner;
    QObject receiver;
    std::optional<jobs::Result<bool>> answer;
    updates::checkNewVersionInBackground(runner, &receiver, site.url("/update/"),
        core::Installation::portable(app.path()), [&](jobs::Result<bool> newer) { answer.emplace(std::move(newer)); });
    ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }));
    ASSERT_FALSE(answer->ok());
    try {
        std::rethrow_exception(answer->failure());
    } catch (const failure::Error &error) {
        EXPECT_TRUE(error.file().endsWith("version.cfg")) << error.what();
    }
}
