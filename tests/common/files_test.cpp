/*
 * Tests the file helpers. An atomic write replaces the whole content and leaves no temporary file,
 * and a failed write throws FileError naming the path. Each save also removes old leftovers of
 * earlier saves of the same file, and only plain names pass the name check.
 */
#include "common/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Files, WritesAtomicallyAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.dat");
    // The first content holds an embedded NUL, so the string is built with its explicit length of
    // 7.
    files::writeFileAtomically(path, std::string("one\0two", 7));
    files::writeFileAtomically(path, "replaced");
    EXPECT_EQ(files::readFile(path), "replaced");
    // Hidden files are listed too, so a dot-named temporary file left behind would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
}

TEST(Files, FailureNamesTheFileAndKeepsTheOldContent)
{
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath("nowhere/list.dat");
    try {
        files::writeFileAtomically(missingFolder, "x");
        FAIL() << "expected an error";
    } catch (const files::FileError &e) {
        EXPECT_NE(std::string(e.what()).find("nowhere/list.dat"), std::string::npos) << e.what();
    }
    // The target folder does not exist, so nothing was written and reading gives nullopt.
    EXPECT_EQ(files::readFile(missingFolder), std::nullopt);
}

TEST(Files, ASaveRemovesTheSettledLeftoversOfEarlierSavesOfThatFile)
{
    QTemporaryDir dir;
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // put writes a file and then moves its modification time back; longAgo is one hour before now.
    const auto put = [&](const char *name, const QDateTime &modified) {
        files::writeFileAtomically(dir.filePath(name), "x");
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    for (const char *name : {"Config.ini.a1B2c3", "Config.ini.Zz9yX8", "Config.ini.bak", "Config.ini.a1B2c34",
             "Config.ini.a1-2c3", "config.ini.a1B2c3", "version.cfg.a1B2c3"})
        put(name, longAgo);
    put("Config.ini.fresh1", QDateTime::currentDateTimeUtc());

    files::writeFileAtomically(dir.filePath("Config.ini"), "saved");

    // Only Config.ini.a1B2c3 and Config.ini.Zz9yX8 are gone: each is the saved name plus six
    // letters or digits, and old. Kept are bak (three characters), a1B2c34 (seven), a1-2c3
    // (hyphen), a different letter case, another base name, and fresh1 because it is new.
    const QStringList expected = {"Config.ini", "Config.ini.a1-2c3", "Config.ini.a1B2c34", "Config.ini.bak",
        "Config.ini.fresh1", "config.ini.a1B2c3", "version.cfg.a1B2c3"};
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, expected);
}

TEST(Files, OnlyPlainNamesBecomeFileNames)
{
    // 0x5C as the second byte of a GBK character is no separator.
    const std::string gbkWithBackslashByte = "\xD5\x5C.swf";
    // Dots, spaces, a query-like suffix and non-ASCII bytes are allowed; "..a" and "a..b.doc" show
    // that dots are refused only when they make up the whole name.
    for (const std::string &name :
        {std::string("setup.exe"), std::string("pemra-update-3.sh"), std::string("a.b.c"), std::string("setup.exe?v=2"),
            std::string("\xC5\xE5\xC4\xB7.exe"), std::string("01_01_001_002_003_120_a b.doc"), std::string("..a"),
            std::string("a..b.doc"), gbkWithBackslashByte})
        EXPECT_TRUE(files::isPlainName(name)) << name;
    // Refused are the empty name, the dot names, any name with a slash or backslash, and control
    // bytes: CR, LF, NUL, tab and DEL.
    for (const std::string &name : {std::string(), std::string("."), std::string(".."), std::string("../setup.exe"),
             std::string("pkg/setup.exe"), std::string("pkg\\setup.exe"), std::string("/etc/passwd"),
             std::string("setup.exe\r\n"), std::string("set\0up", 6), std::string("tab\there"), std::string("del\x7F")})
        EXPECT_FALSE(files::isPlainName(name)) << name;
}
