/*
 * Feeds tab-indented text on standard input to pemra-tool treelist make, then reads the file back
 * with dump and with treelist::readFile. The round trip must keep depth, escapes, empty cells and
 * an icon cell. A file whose length field no longer matches, and text indented too deep, are
 * refused with exit 1 and a message on standard error.
 */
#include "common/files.h"
#include "common/gbk.h"
#include "formats/treelistio.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Closing the write channel gives the tool end of input; without it, make would wait for more
// text.
ToolRun tool(const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    process.start(PEMRA_TOOL, args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Two columns, depth three, escapes, an empty cell and an icon cell given as Base64.
const QByteArray kTreeText = "试题\tpath/\n"
                             "\t高考\\t数学\tpath/a\\\\b/\n"
                             "\t\t\\bAAABAAEA\t\n"
                             "\t模拟\t\n"
                             "英语\tp/\n";

} // namespace

TEST(TreeListTool, MakeAndDumpRoundTripANestedTree)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("PMClass.pmk");
    const ToolRun made = tool({"treelist", "make", "2", file}, kTreeText);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    // With --bytes the dump reproduces the input exactly. The plain dump shows the icon cell only
    // by its size.
    EXPECT_EQ(tool({"treelist", "dump", "--bytes", file}).out, kTreeText);
    EXPECT_EQ(tool({"treelist", "dump", file}).out.split('\n')[2], "\t\t\\<ico 6 bytes>\t");

    // Escapes come back decoded: "\t" becomes a tab and "\\" a single backslash. Depth is the
    // number of leading tabs, so the icon row has depth 2 and the last row depth 0.
    treelist::ParseResult parsed = treelist::readFile(file, 2);
    ASSERT_TRUE(parsed.document) << parsed.error;
    const std::vector<treelist::Row> rows = treelist::toRows(std::move(*parsed.document));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].cells, (std::vector<std::string> {gbk::literal("高考\t数学"), "path/a\\b/"}));
    EXPECT_EQ(rows[2].cells.at(0), std::string("\0\0\1\0\1\0", 6));
    EXPECT_EQ(rows[2].depth, 2);
    EXPECT_EQ(rows[4].depth, 0);
}

TEST(TreeListTool, RejectionsExitWithTheReason)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("list.dat");
    ASSERT_EQ(tool({"treelist", "make", "2", file}, "a\tb\n").exitCode, 0);
    std::string bytes = *files::readFile(file);
    // One appended byte makes the file longer than its length field, and the message quotes both
    // numbers.
    files::writeFileAtomically(file, bytes + "x");

    const ToolRun dumped = tool({"treelist", "dump", file});
    EXPECT_EQ(dumped.exitCode, 1);
    EXPECT_TRUE(dumped.out.isEmpty());
    EXPECT_EQ(dumped.err,
        "pemra-tool: Invalid stream format: length field " + QByteArray::number(qsizetype(bytes.size())) + ", file has "
            + QByteArray::number(qsizetype(bytes.size() + 1)) + " bytes\n");

    // The second line is two levels below a top-level line, where only one more level is allowed.
    // The refused output file is never created.
    const ToolRun badText = tool({"treelist", "make", "2", dir.filePath("new.dat")}, "a\tb\n\t\tc\td\n");
    EXPECT_EQ(badText.exitCode, 1);
    EXPECT_EQ(badText.err, "pemra-tool: line 2: indented 2 levels, at most 1 here\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("new.dat")));
}
