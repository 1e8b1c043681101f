#include "gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

TEST(Gbk, LiteralsBecomeGbkBytes)
{
    // 名称 in GBK is C3 FB B3 C6.
    EXPECT_EQ(gbk::literal("<td>名称:"), "<td>\xC3\xFB\xB3\xC6:");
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
    const std::string full = gbk::fromPath(dir.path()) + "/" + name;
    {
        std::ofstream out(gbk::toFsPath(full));
        out << "x";
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromUtf8("真题_数学.doc"))));
    EXPECT_TRUE(QFile::exists(gbk::toPath(full)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).value(0), QString::fromUtf8("真题_数学.doc"));
}
