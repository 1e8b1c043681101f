/*
 * Tests TUpdateIniFiles. It keeps Version and CurVersion in section Update of version.cfg, and
 * VersionTemp and CurVersionTemp in section Version of version.tmp, both in the application
 * folder. Load sets a number to 0 when its file, section or key is missing or its value is not a
 * number. Values with a 0x prefix read as hexadecimal.
 */
#include "formats/updateinifiles.h"

#include "common/files.h"
#include "common/gbk.h"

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
    // Every field is set to 9 first, so the zeros below show that Load resets the values rather
    // than keeping them.
    ini.Version = ini.CurVersion = ini.VersionTemp = ini.CurVersionTemp = 9;
    ini.Load();
    EXPECT_EQ(ini.Version, 0);
    EXPECT_EQ(ini.VersionTemp, 0);

    setText("version.cfg", "[Update]\nVersion=0x10\nCurVersion=12a\n");
    setText("version.tmp", "[Update]\nVersionTemp=$10\nCurVersionTemp=7\n");
    ini.Load();
    // "0x10" reads as 16, while "12a", with a trailing letter, reads as 0 rather than 12.
    EXPECT_EQ(ini.Version, 16);
    EXPECT_EQ(ini.CurVersion, 0);
    // The same keys under section Update in version.tmp are ignored, so "$10" and "7" never reach
    // the fields.
    EXPECT_EQ(ini.VersionTemp, 0) << "the keys of version.tmp belong in section Version";
    EXPECT_EQ(ini.CurVersionTemp, 0);
}

} // namespace
