// The text of documents: RTF in its code page, plain text files in what a Chinese desktop
// saves them in, and nothing from files that hold none.
#include "client/core/search/documenttext.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace search;

namespace {

// The file's name matters: its extension, in any case, decides how its bytes are read. The folder
// and file are gone on return.
std::string textOf(const char *name, const std::string &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(name));
    files::writeFileAtomically(path, bytes);
    return documentText(path);
}

// An RTF line of Chinese written as the site writes it: every GBK byte as \'xx.
std::string escapedGbk(const char *utf8)
{
    // Bytes of 0x80 and above become \'xx in lowercase hex, and ASCII bytes stay as they are. Five
    // chars hold the backslash, quote, two hex digits and the NUL.
    std::string out;
    for (unsigned char c : gbk::literal(utf8)) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\'%02x", c);
        out += c >= 0x80 ? std::string(escaped) : std::string(1, char(c));
    }
    return out;
}

TEST(DocumentText, RtfGivesItsTextInItsCodePageAndSkipsWhatIsNotShown)
{
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
                            "{\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator Writer;}\r\n"
                            "\\f0\\qc\\b\\fs36 "
        + escapedGbk("高考物理") + "\\b0\\par\r\n" + escapedGbk("1. 下列关于电磁感应") + "\\par\r\n"
        + "{\\*\\pemrafiller " + std::string(100000, 'z') + "}"
        + "Unicode: \\uc1\\u30005?\\u30913? and \\{braces\\}\\par\r\n}\r\n";
    EXPECT_EQ(textOf("paper.doc", rtf), "高考物理\n1. 下列关于电磁感应\nUnicode: 电磁 and {braces}\n");
}

TEST(DocumentText, RtfOfAWesternCodePage)
{
    // \'xx is read in code page 1252, \tab gives a space and \line a newline.
    EXPECT_EQ(textOf("x.rtf", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9\\tab na\\'efve\\line end}"), "café naïve\nend");
}

TEST(DocumentText, PlainTextInUtf8GbkOrUtf16)
{
    const std::string chinese = "电磁感应 Energy";
    EXPECT_EQ(textOf("a.txt", chinese), chinese);
    EXPECT_EQ(textOf("b.txt", gbk::literal(chinese)), chinese);
    // UTF-16 little-endian with a byte order mark; the file is named with an uppercase .TXT.
    const QByteArray utf16 =
        QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(QString::fromStdString(chinese));
    EXPECT_EQ(textOf("c.TXT", utf16.toStdString()), chinese);
}

TEST(DocumentText, FilesWithoutTextGiveNothing)
{
    EXPECT_EQ(textOf("scan.pdf", "%PDF-1.4 binary"), "");
    // A .doc without an RTF header holds no text for this reader, even if its bytes are readable
    // words.
    EXPECT_EQ(textOf("notes.doc", "plain words in a file called .doc"), "");
    EXPECT_EQ(documentText("/no/such/file.txt"), "");
}

TEST(DocumentText, TextIsCutAtItsLimit)
{
    // The limit of 10 cuts "0123456789abcdef" after its tenth character.
    RtfText reader(10);
    reader.feed("{\\rtf1 0123456789abcdef\\par}");
    EXPECT_EQ(reader.text(), "0123456789");
}

} // namespace
