/*
 * Checks the GBK helpers: turning UTF-8 literals into GBK bytes, round trips through QString,
 * handing GBK paths to the file system in its own encoding, cutting a byte string without
 * splitting a character, and case folding of single-byte letters only.
 */
#include "common/gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

TEST(Gbk, LiteralsBecomeGbkBytes)
{
    // 名称 in GBK is C3 FB B3 C6.
    EXPECT_EQ(gbk::literal("<td>名称:"), "<td>\xC3\xFB\xB3\xC6:");
    // Nine bytes: four for "<td>", four for the two double-byte characters, and one for the colon.
    EXPECT_EQ(gbk::literal("<td>名称:").size(), 9u);
    EXPECT_EQ(gbk::literal("abc"), "abc");
}

TEST(Gbk, RoundTripsThroughQString)
{
    const std::string bytes = gbk::literal("佩姆(Pemra)-海量试题下载软件");
    EXPECT_EQ(gbk::toQString(bytes), QString::fromUtf8("佩姆(Pemra)-海量试题下载软件"));
    EXPECT_EQ(gbk::fromQString(gbk::toQString(bytes)), bytes);
}

TEST(Gbk, PathsMeetTheFileSystemInItsOwnEncoding)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string name = gbk::literal("真题_数学.doc");
    // fromPath brings the Qt path into the same byte encoding, so the joined string is one
    // encoding throughout; toFsPath then converts it for the stream.
    const std::string full = gbk::fromPath(dir.path()) + "/" + name;
    {
        std::ofstream out(gbk::toFsPath(full));
        out << "x";
    }
    // The file is found through Qt under its UTF-8 name, and the directory listing gives that name
    // back.
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromUtf8("真题_数学.doc"))));
    EXPECT_TRUE(QFile::exists(gbk::toPath(full)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).value(0), QString::fromUtf8("真题_数学.doc"));
}

TEST(Gbk, HeadNeverSplitsACharacter)
{
    const std::string text = "ab" + gbk::literal("名称"); // 2 + 2 + 2 bytes
    EXPECT_EQ(gbk::headOfAtMost(text, 6), text);
    // Trace: a limit of 5 keeps "ab" and the first character (4 bytes), since the second would end
    // at byte 6. A limit of 3 keeps only "ab", because the next character would end at byte 4.
    EXPECT_EQ(gbk::headOfAtMost(text, 5), "ab" + gbk::literal("名"));
    EXPECT_EQ(gbk::headOfAtMost(text, 3), "ab");
    EXPECT_EQ(gbk::headOfAtMost(text, 0), "");
    const std::string fourByte = gbk::literal("a\U0001F600"); // GB18030 four-byte sequence
    ASSERT_EQ(fourByte.size(), 5u);
    // The four-byte sequence after "a" would end at byte 5, so a limit of 4 keeps only the "a".
    EXPECT_EQ(gbk::headOfAtMost(fourByte, 4), "a");
    EXPECT_EQ(gbk::headOfAtMost("a\xB3", 2), "a\xB3") << "a stray lead byte at the end is one byte";
}

TEST(Gbk, CaseFoldsOnlySingleByteLetters)
{
    EXPECT_TRUE(gbk::equalsIgnoringAsciiCase("SetUp", "Setup"));
    EXPECT_TRUE(gbk::equalsIgnoringAsciiCase(gbk::literal("设置A"), gbk::literal("设置a")));
    EXPECT_FALSE(gbk::equalsIgnoringAsciiCase("Setup", "Setups"));
    // 0x81 0x41 and 0x81 0x61 are two different characters whose second bytes are 'A' and 'a'.
    EXPECT_FALSE(gbk::equalsIgnoringAsciiCase("\x81\x41", "\x81\x61"));
}
