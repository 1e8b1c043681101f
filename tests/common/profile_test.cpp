/*
 * Tests profile::ProfileFile over an INI file named Config.ini. Reads cover integers in decimal
 * and in 0x or $ hex with a sign and the signed 32-bit range, and booleans read as integers. They
 * also cover names matched without regard to case, text values trimmed and cut at 2047 bytes, and
 * rereading the file on every call. Writes keep all other lines and the file's line endings, go to
 * the first of repeated sections, and refuse values that would break a line. The fixture gives
 * each test its own temporary folder, and file() builds a new ProfileFile on each call.
 */
#include "common/profile.h"

#include "common/files.h"
#include "common/gbk.h"

#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

class Profile : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("Config.ini"); }
    void setText(std::string_view text) const { files::writeFileAtomically(path(), text); }
    std::string text() const { return files::readFile(path()).value_or("<missing>"); }
    profile::ProfileFile file() const { return profile::ProfileFile(path()); }

    QTemporaryDir dir;
};

// No valid case parses to 99, so getting this value shows the default was used.
constexpr std::int32_t kDefault = 99;

struct IntegerCase {
    const char *value;
    std::int32_t expected;
};

TEST_F(Profile, ReadsIntegersInDecimalAndHexAndOtherTextAsTheDefault)
{
    // Worked numbers: "0x10", "$10" and "16" all give 16. "-0x80000000" gives the minimum, but
    // "0x80000000" and "2147483648" are one past the maximum and fall back to the default.
    const IntegerCase cases[] = {
        {"16", 16},
        {"0x10", 16},
        {"$10", 16},
        {"0x1", 1},
        {"0X1f", 31},
        {"007", 7},
        {" 7 ", 7},
        {"+7", 7},
        {"-5", -5},
        {"-0x10", -16},
        {"-$10", -16},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-0x80000000", std::numeric_limits<std::int32_t>::min()},
        // No number, or a number beyond the signed 32-bit range: the default.
        {"yes", kDefault},
        {"12a", kDefault},
        {"0x", kDefault},
        {"$", kDefault},
        {"-", kDefault},
        {"", kDefault},
        {"1 2", kDefault},
        {"0x0x1", kDefault},
        {"0x1g", kDefault},
        {"--5", kDefault},
        {"2147483648", kDefault},
        {"0x80000000", kDefault},
        {"0xFFFFFFFF", kDefault},
        {"-2147483649", kDefault},
        {"99999999999999999999999", kDefault},
    };
    for (const IntegerCase &c : cases) {
        // Each value is written alone into a fresh file with CR LF endings before it is read.
        setText(std::string("[Read]\r\nShowMode=") + c.value + "\r\n");
        EXPECT_EQ(file().readInteger("Read", "ShowMode", kDefault), c.expected) << "value \"" << c.value << '"';
    }
}

TEST_F(Profile, BooleansAreIntegers)
{
    // "yes" is not a number, so the given default is returned; any nonzero value, including -1, is
    // true, and "0x0" is false.
    setText("[Setup]\nAutoRun=yes\nA=0\nB=2\nC=-1\nD=0x0\n");
    EXPECT_FALSE(file().readBool("Setup", "AutoRun", false));
    EXPECT_TRUE(file().readBool("Setup", "AutoRun", true));
    EXPECT_FALSE(file().readBool("Setup", "A", true));
    EXPECT_TRUE(file().readBool("Setup", "B", false));
    EXPECT_TRUE(file().readBool("Setup", "C", false));
    EXPECT_FALSE(file().readBool("Setup", "D", true));

    profile::ProfileFile written = file();
    written.writeBool("Setup", "A", true);
    written.writeBool("Setup", "B", false);
    written.writeInteger("Setup", "C", -42);
    // Only the written values change, to 1, 0 and -42; "yes", "0x0" and the LF endings stay as
    // they were.
    EXPECT_EQ(text(), "[Setup]\nAutoRun=yes\nA=1\nB=0\nC=-42\nD=0x0\n");
}

TEST_F(Profile, NamesMatchWithoutRegardToLetterCase)
{
    for (const char *header : {"[SetUp]", "[Setup]", "[ setup ]"}) {
        // Spaces inside the brackets and around key and value are trimmed before names are
        // compared.
        setText(std::string(header) + "\r\n  isclose = 0 \r\n");
        EXPECT_FALSE(file().readBool("SetUp", "IsClose", true)) << header;
        EXPECT_FALSE(file().readBool("Setup", "IsClose", true)) << header;
    }
}

TEST_F(Profile, TextValuesAreTrimmedAndCutAt2047Bytes)
{
    const std::string longValue(3000, 'x');
    // A double-byte character across the limit is left out whole.
    const std::string acrossLimit = std::string(2046, 'y') + gbk::literal("题");
    setText("[Config]\r\nPlain=\t some value  \r\nLong=" + longValue + "\r\nAcross=" + acrossLimit + "\r\nEmpty=\r\n");
    EXPECT_EQ(file().readString("Config", "Plain", "d"), "some value");
    EXPECT_EQ(file().readString("Config", "Long", "d"), std::string(2047, 'x'));
    EXPECT_EQ(file().readString("Config", "Across", "d"), std::string(2046, 'y'));
    EXPECT_EQ(file().readString("Config", "Empty", "d"), "");
}

TEST_F(Profile, MissingAndUnusualPlacesReadAsTheDefault)
{
    // The file has not been written yet at this point.
    EXPECT_EQ(file().readString("Config", "ServerIP", "none"), "none") << "missing file";
    setText("Orphan=1\n"
            "[Config]\n"
            ";Commented=1\n"
            "NoEquals\n"
            "Dup=first\n"
            "Dup=second\n"
            "[Other]\n"
            "Key=other\n"
            "[config]\n"
            "Late=1\n"
            "Dup=third\n");
    const profile::ProfileFile f = file();
    EXPECT_EQ(f.readString("", "Orphan", "d"), "d") << "keys before the first section belong to none";
    EXPECT_EQ(f.readString("Config", "Commented", "d"), "d");
    EXPECT_EQ(f.readString("Config", ";Commented", "d"), "d");
    EXPECT_EQ(f.readString("Config", "NoEquals", "d"), "d");
    // The first Dup in the first [Config] wins. The later [config] header is not read at all, so
    // neither Late nor the third Dup is seen.
    EXPECT_EQ(f.readString("Config", "Dup", "d"), "first");
    EXPECT_EQ(f.readString("Config", "Key", "d"), "d") << "keys of another section";
    EXPECT_EQ(f.readString("Config", "Late", "d"), "d") << "a repeated section header is not read";
    EXPECT_EQ(f.readString("Missing", "Key", "d"), "d");
}

TEST_F(Profile, EveryReadSeesTheFileAsItIsNow)
{
    // f is built before the file exists, yet each read sees the content written just before it.
    const profile::ProfileFile f = file();
    setText("[Read]\r\nShowMode=1\r\n");
    EXPECT_EQ(f.readInteger("Read", "ShowMode", 0), 1);
    setText("[Read]\r\nShowMode=2\r\n");
    EXPECT_EQ(f.readInteger("Read", "ShowMode", 0), 2);
}

TEST_F(Profile, AFileWrittenFromNothingUsesCrLfInTheOrderOfTheWrites)
{
    profile::ProfileFile f = file();
    // In a new file, sections appear in the order of their first write, and ServerListURL joins
    // [Config] although [Read] was written in between.
    f.writeString("Config", "ServerIP", "aG9zdA==");
    f.writeInteger("Read", "ShowMode", 1);
    f.writeString("Config", "ServerListURL", "");
    f.writeBool("Setup", "AutoRun", false);
    EXPECT_EQ(text(),
        "[Config]\r\nServerIP=aG9zdA==\r\nServerListURL=\r\n"
        "[Read]\r\nShowMode=1\r\n"
        "[Setup]\r\nAutoRun=0\r\n");
}

struct PlacementCase {
    const char *name;
    std::string before;
    std::string after;
};

TEST_F(Profile, WritesKeepEveryOtherLineAndTheFilesLineEndings)
{
    const auto withEnding = [](std::string text, std::string_view ending) {
        // The next search starts past the inserted ending, so the LF inside an inserted CR LF is
        // not replaced again.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + ending.size()))
            text.replace(at, 1, ending);
        return text;
    };
    const std::string before = "; settings\n"
                               "[Config]\n"
                               "  serverip = old  \n"
                               "odd line \t\n"
                               "\n"
                               "[Read]\n"
                               "ShowMode=1\n"
                               "  \n";
    // Expected result: the existing key keeps its spelling but loses its spaces. NewKey follows
    // the last non-blank line of [Config], and Added follows ShowMode before the whitespace line.
    // The new [Setup] section goes at the end.
    const std::string after = "; settings\n"
                              "[Config]\n"
                              "serverip=new\n"
                              "odd line \t\n"
                              "NewKey=1\n"
                              "\n"
                              "[Read]\n"
                              "ShowMode=1\n"
                              "Added=2\n"
                              "  \n"
                              "[Setup]\n"
                              "AutoRun=1\n";
    const PlacementCase cases[] = {
        {"LF", before, after},
        {"CR LF", withEnding(before, "\r\n"), withEnding(after, "\r\n")},
        {"lone CR", withEnding(before, "\r"), withEnding(after, "\r")},
        {"no ending after the last line", "[Config]\r\nServerIP=old", "[Config]\r\nServerIP=new\r\nNewKey=1\r\n"},
    };
    for (const PlacementCase &c : cases) {
        setText(c.before);
        profile::ProfileFile f = file();
        f.writeString("Config", "ServerIP", "new");
        // "CONFIG" lands in the existing [Config] section because section names match without
        // regard to case.
        f.writeInteger("CONFIG", "NewKey", 1);
        if (c.before.find("[Read]") != std::string::npos) {
            f.writeInteger("Read", "Added", 2);
            f.writeBool("Setup", "AutoRun", true);
        }
        EXPECT_EQ(text(), c.after) << c.name;
    }
}

// A new line takes the ending of the file's first line. "\n\r" counts as an LF followed by a lone
// CR on an empty line, and the new key goes before that empty line.
TEST_F(Profile, EveryLineEndingEndsALineAlikeBeforeAndAfterAWrite)
{
    const struct Case {
        const char *text;
        const char *afterWrite;
    } cases[] = {
        {"[Setup]\nAutoRun=0\r", "[Setup]\nAutoRun=0\rOther=1\n"},
        {"[Setup]\rAutoRun=0\r\n", "[Setup]\rAutoRun=0\r\nOther=1\r"},
        {"[Setup]\r\nAutoRun=0\n\r", "[Setup]\r\nAutoRun=0\nOther=1\r\n\r"},
        {"[Setup]\r\rAutoRun=0", "[Setup]\r\rAutoRun=0\rOther=1\r"},
    };
    for (const Case &c : cases) {
        setText(c.text);
        profile::ProfileFile f = file();
        EXPECT_EQ(f.readString("Setup", "AutoRun", "none"), "0") << c.text;
        f.writeInteger("Setup", "Other", 1);
        EXPECT_EQ(text(), c.afterWrite) << c.text;
        EXPECT_EQ(f.readInteger("Setup", "AutoRun", kDefault), 0) << c.text;
        EXPECT_EQ(f.readInteger("Setup", "Other", kDefault), 1) << c.text;
    }
}

TEST_F(Profile, WritesGoToTheFirstOfRepeatedSections)
{
    setText("[Update]\nVersion=1\n[Other]\n[update]\nVersion=2\n");
    profile::ProfileFile f = file();
    // Both writes go to the first [Update]; the later [update] section keeps Version=2.
    f.writeInteger("Update", "Version", 3);
    f.writeInteger("Update", "CurVersion", 4);
    EXPECT_EQ(text(), "[Update]\nVersion=3\nCurVersion=4\n[Other]\n[update]\nVersion=2\n");
}

TEST_F(Profile, AReadOnlyFileRaisesAnErrorNamingItAndKeepsEarlierWrites)
{
    profile::ProfileFile f = file();
    f.writeInteger("Update", "Version", 5);
    // With the file read-only, the second write throws FileError naming the path, and the first
    // write's content stays on disk and readable.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    try {
        f.writeInteger("Update", "CurVersion", 6);
        FAIL() << "expected an error";
    } catch (const files::FileError &e) {
        EXPECT_NE(std::string(e.what()).find(path().toStdString()), std::string::npos) << e.what();
    }
    EXPECT_EQ(text(), "[Update]\r\nVersion=5\r\n");
    EXPECT_EQ(f.readInteger("Update", "Version", 0), 5);
}

TEST_F(Profile, AValueThatWouldBreakItsLineIsRefused)
{
    setText("[Setup]\r\nDownDirPath=/home/a/\r\n");
    profile::ProfileFile f = file();
    // An LF, a CR or a NUL in a value throws invalid_argument, and the file stays unchanged.
    for (const std::string &value : {std::string("/x\n[Config]"), std::string("/x\r"), std::string("/x\0y", 4)})
        EXPECT_THROW(f.writeString("Setup", "DownDirPath", value), std::invalid_argument);
    EXPECT_EQ(text(), "[Setup]\r\nDownDirPath=/home/a/\r\n");
}

} // namespace
