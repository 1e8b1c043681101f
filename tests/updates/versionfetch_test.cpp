// The version check both programs share, against a real site on loopback.
#include "updates/versionfetch.h"

#include "common/files.h"
#include "common/gbk.h"
#include "site/testsite.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fixture giving each test an empty temporary application folder; appDir returns it as a gbk path
// with a trailing slash, the form the fetch is handed here.
class VersionFetch : public ::testing::Test {
protected:
    std::string appDir() const { return gbk::fromPath(dir.path()) + "/"; }

    QTemporaryDir dir;
};

// The comparison itself; how each number is read is the matter of the version files' tests.
TEST_F(VersionFetch, FetchNewerVersionCopiesTheOfferAndComparesIt)
{
    const std::string installed = "[Update]\r\nVersion=15\r\nCurVersion=4\r\n";
    // Each case gives the installed and served file contents and the VersionTemp the fetch should
    // report, or nullopt when it reports no update.
    const struct {
        const char *what;
        std::string installed; // empty: no version.cfg
        std::string served; // empty: not served
        std::optional<std::int32_t> offered;
    } cases[] = {
        {"newer", installed, "[Version]\r\nVersionTemp=16\r\nCurVersionTemp=9\r\n", 16},
        {"equal", installed, "[Version]\r\nVersionTemp=15\r\n", std::nullopt},
        {"older", installed, "[Version]\r\nVersionTemp=14\r\n", std::nullopt},
        {"names in any case", installed, "[version]\r\nversiontemp=$10\r\n", 16},
        {"no version.cfg", "", "[Version]\r\nVersionTemp=1\r\n", 1},
        {"missing on the site", installed, "", std::nullopt},
    };
    // Each case gets its own served folder and application folder, so no file carries over from
    // one case to the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir served;
        // An empty served text leaves update/version.tmp absent, so the site has nothing to serve
        // at that path.
        if (!c.served.empty()) {
            QDir(served.path()).mkpath("update");
            files::writeFileAtomically(served.filePath("update/version.tmp"), c.served);
        }
        testsite::TestSite site(served.path());
        QTemporaryDir app;
        if (!c.installed.empty())
            files::writeFileAtomically(app.filePath("version.cfg"), c.installed);

        const auto versions = updates::FetchNewerVersion(site.url("/update/"), gbk::fromPath(app.path()) + "/");
        // Only VersionTemp is compared; a fetch that finds no newer offer gives a value that tests
        // false.
        EXPECT_EQ(versions ? std::optional(versions->VersionTemp) : std::nullopt, c.offered);
        // version.tmp holds exactly what was served, even when the offer is equal or older, and is
        // absent when nothing was served.
        EXPECT_EQ(
            files::readFile(app.filePath("version.tmp")), c.served.empty() ? std::nullopt : std::optional(c.served));
        // version.cfg is left alone: its bytes stay as written, and the fetch does not create it
        // when it is missing.
        EXPECT_EQ(files::readFile(app.filePath("version.cfg")),
            c.installed.empty() ? std::nullopt : std::optional(c.installed));
    }
}

TEST_F(VersionFetch, AnUnreachableSiteMeansNoUpdate)
{
    // The test relies on nothing listening on loopback port 1; the fetch must then report nothing
    // and leave the folder empty.
    EXPECT_FALSE(updates::FetchNewerVersion("http://127.0.0.1:1/update/", appDir()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
