/*
 * Writes a two-entry list page in GBK, runs pemra-tool parse-page on it and checks the exact
 * tab-separated lines. A numbered file name and a plain one give differently filled fields. A
 * missing page exits with 1.
 */
#include "common/files.h"
#include "common/gbk.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ParsePageTool, PrintsOneTabSeparatedLinePerEntry)
{
    QTemporaryDir dir;
    const QString page = dir.filePath("page.html");
    const std::string marker = gbk::literal("<td>名称:");
    files::writeFileAtomically(page,
        "<tr>" + marker + "<a title=\"01_1_2_3_4_356_" + gbk::literal("代数") + ".doc\">" + "<tr>" + marker
            + "<a title=\"abc.doc\">");
    QProcess process;
    process.start(PEMRA_TOOL, {"parse-page", page});
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(),
        QByteArray("真\t0\t代数\t356 KB\t01_1_2_3_4_356_代数.doc\n"
                   "模\ta\tabc\t KB\tabc.doc\n"));

    process.start(PEMRA_TOOL, {"parse-page", dir.filePath("missing.html")});
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitCode(), 1);
}
