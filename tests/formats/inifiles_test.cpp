/*
 * Tests TIniFiles, the settings object over Config.ini in the application folder. Load restores
 * the defaults over whatever the fields held before it reads the file. Save writes each key in a
 * fixed order with CRLF line ends. ServerListURL is plain in memory but base64 in the file, and
 * Save replaces it with the soft base given to setSoftBase. Both the "[SetUp]" and "[Setup]"
 * headers are read, and Save keeps whichever spelling the file already had.
 */
#include "formats/inifiles.h"

#include "common/files.h"
#include "common/gbk.h"
#include "formats/siteaddresses.h"
#include "pmcode/pmcode.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IniFiles : public ::testing::Test {
protected:
    // The object over the folder, in a run whose site is example.com:8080.
    settings::TIniFiles boundIni() const
    {
        // Binds the object to the soft base derived from the test site's host and port; Save
        // writes this base as ServerListURL.
        settings::TIniFiles ini(appDir());
        ini.setSoftBase(formats::BuildBaseAddresses("example.com:8080").soft);
        return ini;
    }

    // The folder path is converted to GBK bytes with a trailing slash, the form the default
    // folders are built from (app + "doc/", app + "swf/").
    std::string appDir() const { return gbk::fromPath(dir.path()) + "/"; }
    QString configPath() const { return dir.filePath("Config.ini"); }
    // A missing file reads as "<missing>", which no expected text equals, so a write that never
    // happened fails the comparison.
    std::string configText() const { return files::readFile(configPath()).value_or("<missing>"); }

    QTemporaryDir dir;
};

void expectDefaults(const settings::TIniFiles &ini, const std::string &app)
{
    EXPECT_EQ(ini.ServerIP, "");
    EXPECT_EQ(ini.ServerListURL, "");
    EXPECT_EQ(ini.ShowMode, 0);
    EXPECT_TRUE(ini.IsShowModeTips);
    EXPECT_TRUE(ini.FristRun);
    EXPECT_FALSE(ini.AutoRun);
    EXPECT_TRUE(ini.OpenCloseWnd);
    EXPECT_TRUE(ini.IsClose);
    EXPECT_FALSE(ini.AutoMin);
    EXPECT_TRUE(ini.Downdir);
    EXPECT_EQ(ini.DownDirPath, app + "doc/");
    EXPECT_TRUE(ini.PemraDownDir);
    EXPECT_TRUE(ini.DownPrio);
    EXPECT_TRUE(ini.IsSaveFile);
    EXPECT_TRUE(ini.DownedTips);
    EXPECT_TRUE(ini.ReadDir);
    EXPECT_EQ(ini.ReadDirPath, app + "swf/");
    EXPECT_TRUE(ini.ReadSaveDir);
    EXPECT_FALSE(ini.CloseDelFile);
    EXPECT_TRUE(ini.ShowMaxTips);
    EXPECT_FALSE(ini.ShowMax);
    EXPECT_TRUE(ini.AutoUpdate);
    EXPECT_FALSE(ini.AtoUpdate);
}

TEST_F(IniFiles, LoadOfAMissingFileGivesEveryDefault)
{
    settings::TIniFiles ini = boundIni();
    // These fields get non-default values first, so the test shows that Load overwrites them
    // instead of keeping them.
    ini.ShowMode = 7;
    ini.AutoRun = true;
    ini.DownDirPath = "/elsewhere/";
    ini.ServerListURL = "stale";
    ini.Load();
    expectDefaults(ini, appDir());
    // A freshly constructed object must hold the same defaults as one loaded from a missing file.
    expectDefaults(settings::TIniFiles(appDir()), appDir());
}

TEST_F(IniFiles, SaveWritesEveryKeyInItsOrder)
{
    settings::TIniFiles ini = boundIni();
    ini.ServerIP = "ZXhhbXBsZS5jb20=";
    ini.ShowMode = 1;
    ini.AutoRun = true;
    ini.DownDirPath = gbk::literal("/home/用户/试题/");
    ini.FristRun = false;
    ini.Save();

    // Keys the test never set still appear with their defaults. The sections run Config, Read,
    // Setup, with IsClose and FristRun last in Setup.
    const std::string expected = "[Config]\r\n"
                                 "ServerIP=ZXhhbXBsZS5jb20=\r\n"
                                 "ServerListURL="
        + pmcode::base64Encode("http://example.com:8080/soft/")
        + "\r\n"
          "[Read]\r\n"
          "ShowMode=1\r\n"
          "IsShowModeTips=1\r\n"
          "[Setup]\r\n"
          "AutoRun=1\r\n"
          "OpenCloseWnd=1\r\n"
          "AutoMin=0\r\n"
          "Downdir=1\r\n"
          "DownDirPath="
        + gbk::literal("/home/用户/试题/")
        + "\r\n"
          "PemraDownDir=1\r\n"
          "DownPrio=1\r\n"
          "IsSaveFile=1\r\n"
          "DownedTips=1\r\n"
          "ReadDir=1\r\n"
          "ReadDirPath="
        + appDir()
        + "swf/\r\n"
          "ReadSaveDir=1\r\n"
          "CloseDelFile=0\r\n"
          "ShowMaxTips=1\r\n"
          "ShowMax=0\r\n"
          "AutoUpdate=1\r\n"
          "AtoUpdate=0\r\n"
          "IsClose=1\r\n"
          "FristRun=0\r\n";
    EXPECT_EQ(configText(), expected);

    settings::TIniFiles loaded = boundIni();
    loaded.Load();
    EXPECT_EQ(loaded.ServerIP, "ZXhhbXBsZS5jb20=");
    EXPECT_EQ(loaded.ShowMode, 1);
    EXPECT_TRUE(loaded.AutoRun);
    EXPECT_EQ(loaded.DownDirPath, gbk::literal("/home/用户/试题/"));
    EXPECT_FALSE(loaded.FristRun);
}

TEST_F(IniFiles, ServerListUrlIsTheSoftBasePlainInMemoryAndEncodedInTheFile)
{
    // The file holds a different encoded address. Load decodes it as it stands, and only Save
    // swaps in the bound soft base.
    files::writeFileAtomically(
        configPath(), "[Config]\r\nServerListURL=" + pmcode::base64Encode("http://old/soft/") + "\r\n");
    settings::TIniFiles ini = boundIni();
    ini.Load();
    EXPECT_EQ(ini.ServerListURL, "http://old/soft/");

    ini.Save();
    EXPECT_EQ(ini.ServerListURL, "http://example.com:8080/soft/");
    const profile::ProfileFile file(configPath());
    EXPECT_EQ(file.readString("Config", "ServerListURL", ""), pmcode::base64Encode("http://example.com:8080/soft/"));
    ini.Load();
    EXPECT_EQ(ini.ServerListURL, "http://example.com:8080/soft/");
}

TEST_F(IniFiles, BothSpellingsOfTheSetupSectionReadAlikeAndSaveStaysInIt)
{
    for (const char *header : {"[SetUp]", "[Setup]"}) {
        // AutoRun=yes is no number, so AutoRun keeps its default of false. ShowMode=0x1 shows that
        // hexadecimal is accepted and reads as 1.
        const std::string text = std::string(header)
            + "\r\nIsClose=0\r\nFristRun=0\r\nAutoRun=yes\r\n"
              "[Read]\r\nShowMode=0x1\r\n";
        files::writeFileAtomically(configPath(), text);
        settings::TIniFiles ini = boundIni();
        ini.Load();
        EXPECT_FALSE(ini.IsClose) << header;
        EXPECT_FALSE(ini.FristRun) << header;
        EXPECT_FALSE(ini.AutoRun) << header << ": no number reads as the default";
        EXPECT_EQ(ini.ShowMode, 1) << header;

        // Both are set back to true, so the saved text must show the new values under the file's
        // original header.
        ini.IsClose = ini.FristRun = true;
        ini.Save();
        const std::string saved = configText();
        EXPECT_TRUE(saved.starts_with(header + std::string("\r\nIsClose=1\r\nFristRun=1\r\n"))) << saved;
        EXPECT_EQ(saved.find("[Setup]", 1), std::string::npos) << header << ": no second section";
    }
}

} // namespace
