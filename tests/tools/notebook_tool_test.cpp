// pemra-tool notebook as a script uses it: the questions of a generated exam page, a question kept
// with its answer, found, reviewed, put on a practice sheet whose text layer holds exactly it,
// exported and imported into a fresh installation, and a damaged file refused.
#include "site/movies.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The exit code, the standard output split into lines, and the standard error, which is kept for
// the failure messages.
struct ToolRun {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// Each call passes the folder through --data, so app, other and third are separate notebooks that
// start empty. The call waits for the tool with no time limit.
ToolRun tool(const QString &installation, const QStringList &args)
{
    QProcess process;
    process.start(PEMRA_TOOL, QStringList {"notebook", "--data", installation} + args);
    process.waitForFinished(-1);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // SkipEmptyParts drops the trailing newline, so a one-line answer compares equal to a
    // one-element QStringList.
    return {process.exitCode(), out.split('\n', Qt::SkipEmptyParts), QString::fromUtf8(process.readAllStandardError())};
}

QString pdfText(const QString &pdf)
{
    QProcess process;
    // The output name "-" makes pdftotext write the text to standard output.
    process.start(PDFTOTEXT, {pdf, "-"});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void writeFile(const QString &path, const std::string &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
}

// The box the questions command gives a number ("1", or " 1" for a part).
QString boxOf(const ToolRun &questions, const QString &number)
{
    // A line matches only if its first tab field equals the number exactly, so " 1" (a part) and
    // "1" never match each other. The result is the text of the second field before its first
    // semicolon, or an empty string when no line matches.
    for (const QString &line : questions.lines) {
        const QStringList fields = line.split('\t');
        if (fields.size() >= 2 && fields[0] == number)
            return fields[1].section(';', 0, 0);
    }
    return {};
}

TEST(NotebookTool, KeepsFindsReviewsPrintsAndMovesAQuestion)
{
    QTemporaryDir folder;
    const QString app = folder.filePath("app"), other = folder.filePath("other");
    const QString paper = folder.filePath("paper.swf"), answers = folder.filePath("answers.swf");
    // One page holds a heading, a section line and two questions, each followed by its options.
    // The answer sheet holds one answer for each question.
    writeFile(paper,
        site::pagesMovie({{QStringLiteral("七年级数学练习"),
            {QStringLiteral("一、选择题"), QStringLiteral("1．下列各数中最小的是"),
                QStringLiteral("A．−3 B．0 C．1 D．2"), QStringLiteral("2．计算三加四的结果是"),
                QStringLiteral("A．5 B．6 C．7 D．8")}}}));
    writeFile(answers,
        site::pagesMovie({{QStringLiteral("七年级数学练习答案"), {QStringLiteral("1．A"), QStringLiteral("2．C")}}}));

    const ToolRun questions = tool(app, {"questions", paper});
    ASSERT_EQ(questions.exitCode, 0) << questions.errors.toStdString();
    const QString first = boxOf(questions, " 1"), second = boxOf(questions, " 2");
    ASSERT_FALSE(first.isEmpty()) << questions.lines.join('\n').toStdString();
    ASSERT_FALSE(second.isEmpty());
    // The section heading gets a box of its own, just as the questions do.
    EXPECT_EQ(boxOf(questions, "一").isEmpty(), false) << "the section";
    // This is the answer sheet's box for its first part, which is paired with question 1 below.
    const QString answerBox = boxOf(tool(app, {"questions", answers}), " 1");
    ASSERT_FALSE(answerBox.isEmpty());

    const QStringList addFirst {"add", paper, "--frame", "1", "--rect", first, "--answer", answers, "--frame", "1",
        "--rect", answerBox, "--tag", QStringLiteral("计算失误")};
    // The first add copies both the paper and the answer sheet. The same add again creates nothing
    // and reports the existing item's number. Adding question 2 then copies no movie, because the
    // paper is already in the notebook.
    EXPECT_EQ(tool(app, addFirst).lines, QStringList {"added 1\t2 movies copied"});
    EXPECT_EQ(tool(app, addFirst).lines, QStringList {"already kept as 1"});
    EXPECT_EQ(
        tool(app, {"add", paper, "--frame", "1", "--rect", second}).lines, QStringList {"added 2\t0 movies copied"});

    // Without a box, the answer sheet gives the answer numbered like the question.
    const ToolRun numbered =
        tool(folder.filePath("third"), {"add", paper, "--frame", "1", "--rect", second, "--answer", answers});
    ASSERT_EQ(numbered.lines.size(), 2) << numbered.errors.toStdString();
    // The second line names the page and the box that the questions command gives the answer
    // sheet's part " 2".
    EXPECT_EQ(numbered.lines[1], "answer found on page 1 at " + boxOf(tool(app, {"questions", answers}), " 2"));

    EXPECT_EQ(tool(app, {"list"}).lines.size(), 2);
    // Only item 1 holds the phrase, and its line carries nothing of question 2. A search with no
    // hit exits with 1.
    const ToolRun found = tool(app, {"find", QStringLiteral("最小")});
    ASSERT_EQ(found.lines.size(), 1);
    EXPECT_TRUE(found.lines[0].startsWith("1\t")) << found.lines[0].toStdString();
    EXPECT_FALSE(found.lines[0].contains(QStringLiteral("三加四")));
    EXPECT_EQ(tool(app, {"find", QStringLiteral("不存在")}).exitCode, 1);

    // Fixing the time with --at makes the schedule fixed. The first good answer gives 3 days; a
    // second good answer, given at the due time, gives 14 days.
    EXPECT_EQ(tool(app, {"review", "1", "good", "--at", "2025-03-01T08:00:00Z"}).lines,
        QStringList {"due 2025-03-04T08:00:00Z\tinterval 3 days"});
    EXPECT_EQ(tool(app, {"review", "1", "good", "--at", "2025-03-04T08:00:00Z"}).lines,
        QStringList {"due 2025-03-18T08:00:00Z\tinterval 14 days"});
    EXPECT_EQ(tool(app, {"review", "9", "good"}).exitCode, 1) << "no such item";

    // The sheet's text is the tagged question and its answer, and nothing of the question beside it.
    const QString sheet = folder.filePath("sheet.pdf");
    // The tag selects item 1 only, and --answers adds its answer.
    const ToolRun written = tool(app, {"sheet", sheet, "--tag", QStringLiteral("计算失误"), "--answers"});
    ASSERT_EQ(written.exitCode, 0) << written.errors.toStdString();
    const QString text = pdfText(sheet);
    EXPECT_TRUE(text.contains(QStringLiteral("下列各数中最小的是"))) << text.toStdString();
    // The checks that the page heading and question 2 are absent show that only the kept box's
    // text reaches the sheet. The name field also appears on the sheet.
    EXPECT_TRUE(text.contains(QStringLiteral("姓名")));
    EXPECT_TRUE(text.contains(QStringLiteral("1．A")));
    EXPECT_FALSE(text.contains(QStringLiteral("三加四")));
    EXPECT_FALSE(text.contains(QStringLiteral("2．C")));
    EXPECT_FALSE(text.contains(QStringLiteral("七年级")));

    // A question running over a page end: the top of the next page, below its running head, goes on.
    const QString twoPages = folder.filePath("two-pages.swf");
    // Both pages carry the same running head, and question 1 carries on at the top of page 2.
    writeFile(twoPages,
        site::pagesMovie({{QStringLiteral("七年级数学练习"), {QStringLiteral("1．一辆汽车从甲地开往乙地")}},
            {QStringLiteral("七年级数学练习"),
                {QStringLiteral("每小时行驶六十千米，求时间"), QStringLiteral("2．下一题")}}}));
    const ToolRun acrossPages = tool(app, {"questions", twoPages});
    // Page 1 starts only question 1, so there is one line. The box where it goes on follows the
    // last ": ".
    ASSERT_EQ(acrossPages.lines.size(), 1);
    EXPECT_TRUE(acrossPages.lines[0].contains("\tgoes on at page 2: ")) << acrossPages.lines[0].toStdString();
    const QString rest = acrossPages.lines[0].section(": ", -1);
    const ToolRun nextPage = tool(app, {"questions", twoPages, "--frame", "2"});
    ASSERT_EQ(nextPage.lines.size(), 1);
    // The second and fourth comma fields are read here as the top and the height. Their sum must
    // lie above the top of question 2 on page 2.
    EXPECT_LT(rest.section(',', 1, 1).toInt() + rest.section(',', 3, 3).toInt(),
        boxOf(nextPage, " 2").section(',', 1, 1).toInt())
        << "the rest ends above question 2";
    EXPECT_GT(rest.section(',', 1, 1).toInt(), 1000) << "below the running head";

    const QString exported = folder.filePath("notebook.pmnb");
    ASSERT_EQ(tool(app, {"export", exported}).exitCode, 0);
    // Importing the same file twice adds nothing the second time, so an import recognizes items
    // already kept.
    EXPECT_EQ(tool(other, {"import", exported}).lines, QStringList {"2 added, 0 already kept"});
    EXPECT_EQ(tool(other, {"import", exported}).lines, QStringList {"0 added, 2 already kept"});
    EXPECT_EQ(tool(other, {"find", QStringLiteral("最小")}).lines.size(), 1);
    EXPECT_EQ(tool(other, {"check"}).lines, QStringList {"ok\t2 items"});

    const QString damaged = folder.filePath("damaged.pmnb");
    // Writing at offset 0 in ReadWrite mode replaces only the first bytes; the file keeps its
    // length.
    QFile::copy(exported, damaged);
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write("no database here");
    }
    const ToolRun refused = tool(other, {"import", damaged});
    EXPECT_EQ(refused.exitCode, 1);
    // The refusal reports, in Chinese, that nothing was changed, and the list below confirms that
    // both items are still there.
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("未做任何改动"))) << refused.errors.toStdString();
    EXPECT_EQ(tool(other, {"list"}).lines.size(), 2);
}

} // namespace
