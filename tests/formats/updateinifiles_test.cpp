#include "formats/updateinifiles.h"

#include "common/files.h"
#include "common/gbk.h"
#include "site/testsite.h"

#include <QDir>
#include <QFileInfo>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class UpdateIniFiles : public ::testing::Test {
protected:
    std::string appDir() const { return gbk::fromPath(dir.path()) + "/"; }
    std::string textOf(const char *name) const { return files::readFile(dir.filePath(name)).value_or("<missing>"); }
    void setText(const char *name, std::string_view text) const
    {
        files::writeFileAtomically(dir.filePath(name), text);
    }

    QTemporaryDir dir;
};

TEST_F(UpdateIniFiles, SaveWritesEachNumberWhereLoadFindsIt)
{
    settings::TUpdateIniFiles saved(appDir());
    saved.Version = 3;
    saved.CurVersion = 4;
    saved.VersionTemp = 5;
    saved.CurVersionTemp = -6;
    saved.Save();
    EXPECT_EQ(textOf("version.cfg"), "[Update]\r\nVersion=3\r\nCurVersion=4\r\n");
    EXPECT_EQ(textOf("version.tmp"), "[Version]\r\nVersionTemp=5\r\nCurVersionTemp=-6\r\n");

    settings::TUpdateIniFiles loaded(appDir());
    loaded.Load();
    EXPECT_EQ(loaded.Version, 3);
    EXPECT_EQ(loaded.CurVersion, 4);
    EXPECT_EQ(loaded.VersionTemp, 5);
    EXPECT_EQ(loaded.CurVersionTemp, -6);
}

TEST_F(UpdateIniFiles, MissingFilesWrongSectionsAndNonNumbersReadZero)
{
    settings::TUpdateIniFiles ini(appDir());
    ini.Version = ini.CurVersion = ini.VersionTemp = ini.CurVersionTemp = 9;
    ini.Load();
    EXPECT_EQ(ini.Version, 0);
    EXPECT_EQ(ini.VersionTemp, 0);

    setText("version.cfg", "[Update]\nVersion=0x10\nCurVersion=12a\n");
    setText("version.tmp", "[Update]\nVersionTemp=$10\nCurVersionTemp=7\n");
    ini.Load();
    EXPECT_EQ(ini.Version, 16);
    EXPECT_EQ(ini.CurVersion, 0);
    EXPECT_EQ(ini.VersionTemp, 0) << "the keys of version.tmp belong in section Version";
    EXPECT_EQ(ini.CurVersionTemp, 0);
}

// The comparison itself; how each number is read is the matter of the test above.
TEST_F(UpdateIniFiles, FetchNewerVersionCopiesTheOfferAndComparesIt)
{
    const std::string installed = "[Update]\r\nVersion=15\r\nCurVersion=4\r\n";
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir served;
        if (!c.served.empty()) {
            QDir(served.path()).mkpath("update");
            files::writeFileAtomically(served.filePath("update/version.tmp"), c.served);
        }
        testsite::TestSite site(served.path());
        QTemporaryDir app;
        if (!c.installed.empty())
            files::writeFileAtomically(app.filePath("version.cfg"), c.installed);

        const auto versions = settings::FetchNewerVersion(site.url("/update/"), gbk::fromPath(app.path()) + "/");
        EXPECT_EQ(versions ? std::optional(versions->VersionTemp) : std::nullopt, c.offered);
        EXPECT_EQ(
            files::readFile(app.filePath("version.tmp")), c.served.empty() ? std::nullopt : std::optional(c.served));
        EXPECT_EQ(files::readFile(app.filePath("version.cfg")),
            c.installed.empty() ? std::nullopt : std::optional(c.installed));
    }
}

TEST_F(UpdateIniFiles, AnUnreachableSiteMeansNoUpdate)
{
    EXPECT_FALSE(settings::FetchNewerVersion("http://127.0.0.1:1/update/", appDir()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
