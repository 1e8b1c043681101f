// pemra-tool exam as a script uses it: the key of a generated answer sheet whose last answers are
// pictures (read by recognition: a line, and a table whose cells are pictures), with its headings' points, answers
// marked against it, and the attempts an installation keeps.
#include "client/core/exam/attempts.h"
#include "site/movies.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// The outcome of one run: exit code, non-empty stdout lines, and all of stderr.
struct ToolRun {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// Runs the exam command with args and waits with no time limit until it exits.
ToolRun tool(const QStringList &args)
{
    QProcess process;
    process.start(PEMRA_TOOL, QStringList {"exam"} + args);
    process.waitForFinished(-1);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Empty lines are dropped, so a run that prints nothing gives an empty list.
    return {process.exitCode(), out.split('\n', Qt::SkipEmptyParts), QString::fromUtf8(process.readAllStandardError())};
}

TEST(ExamTool, ReadsASheetsKeyAndMarksAnswers)
{
    QTemporaryDir folder;
    const QString sheet = folder.filePath(u"sheet.swf"_s);
    site::MoviePage page {u"数学参考答案"_s,
        {u"一、选择题（本大题共2小题，每小题5分，共10分）"_s, u"1．B　2．C"_s,
            u"二、多选题（每小题6分，部分选对的得3分）"_s, u"3．AC"_s, u"三、填空题（每小题4分）"_s, u"4．3/4"_s,
            u"四、选择题"_s}};
    // Questions 5 to 8 go into picture lines rather than text, the second page's cells become
    // pictures, and question 11's cell is empty.
    page.pictureLines = {u"5．D　6．A　7．B　8．C"_s};
    site::MoviePage table {
        .heading = u"第二页"_s, .tableRows = {u"题号|9|10|11|12"_s, u"答案|B|AC||D"_s}, .tableAsPictures = true};
    const std::string bytes = site::pagesMovie({page, table});
    QFile out(sheet);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.data(), qint64(bytes.size()));
    out.close();

    const ToolRun key = tool({"key", sheet, "--cache", folder.filePath(u"cache"_s)});
    ASSERT_EQ(key.exitCode, 0) << key.errors.toStdString();
    // Points come from the headings: 5 for questions 1–2, 6 for 3 and 4 for 4. Questions under the
    // heading without points and those in the table show -, and the empty cell makes question 11
    // open.
    EXPECT_EQ(key.lines,
        (QStringList {"1\tchoice\tB\t5", "2\tchoice\tC\t5", "3\tmulti\tAC\t6", "4\tfill\t3/4\t4", "5\tchoice\tD\t-",
            "6\tchoice\tA\t-", "7\tchoice\tB\t-", "8\tchoice\tC\t-", "9\tchoice\tB\t-", "10\tmulti\tAC\t-",
            "11\topen\t-\t-", "12\tchoice\tD\t-"}))
        << "the last answers of the first page and the table of the second stand in pictures";

    // Lowercase b must match B, and full-width ３／４ must match 3/4. A is part of AC, so it earns
    // the heading's 3 points for a partly right answer.
    const ToolRun marked = tool({"mark", "--key", sheet, "--answers", u"1=b,2=D,3=A,4=３／４,9=B,10=C"_s});
    ASSERT_EQ(marked.exitCode, 0) << marked.errors.toStdString();
    // Questions without points count 1 and the open one 0. So the score is 5 + 3 + 4 + 1 = 13, and
    // the possible total is 5 + 5 + 6 + 4 + 7 × 1 = 27.
    EXPECT_EQ(marked.lines,
        (QStringList {"1\tright\t5", "2\twrong\t0", "3\tpart\t3", "4\tright\t4", "5\twrong\t0", "6\twrong\t0",
            "7\twrong\t0", "8\twrong\t0", "9\tright\t1", "10\twrong\t0", "11\topen\t0", "12\twrong\t0",
            "score 13 of 27"}));

    EXPECT_EQ(tool({"mark", "--key", sheet, "--answers", "B"}).exitCode, 2) << "answers without numbers";
}

TEST(ExamTool, ListsTheAttemptsOfAnInstallation)
{
    QTemporaryDir folder;
    // A fresh data folder has no attempts, so the run exits 0 and prints nothing.
    const ToolRun none = tool({"--data", folder.path(), "history"});
    EXPECT_EQ(none.exitCode, 0) << none.errors.toStdString();
    EXPECT_TRUE(none.lines.isEmpty());
    {
        // The store lives only in this block, so it is gone before the tool reads the same
        // attempts file.
        exam::AttemptStore store(exam::attemptsFile(core::Installation::portable(folder.path())));
        const QDateTime start = QDateTime::fromString(u"2026-06-07T09:00:00Z"_s, Qt::ISODate);
        const std::int64_t first = store.start(u"数学模拟卷一"_s, u"数学"_s, 7'200'000, start);
        store.setAnswer(first, 1, u"B"_s);
        store.setAnswer(first, 2, u"AC"_s);
        // 754,000 ms is printed below as 12:34.
        store.setTimeUsed(first, 754'000);
        exam::Marking marking;
        marking.score = 8;
        marking.possible = 11;
        store.handIn(first, marking, start.addSecs(754));
        // The second attempt starts a day later and is never handed in, so it shows as open, 0:00,
        // with no answers.
        store.start(u"数学模拟卷二"_s, u"数学"_s, 7'200'000, start.addDays(1));
    }
    const ToolRun history = tool({"--data", folder.path(), "history"});
    EXPECT_EQ(history.exitCode, 0) << history.errors.toStdString();
    // Each line holds the attempt number, ISO start time, title, score or open, time used, and the
    // answers as number=answer.
    EXPECT_EQ(history.lines,
        (QStringList {u"1\t2026-06-07T09:00:00Z\t数学模拟卷一\t8 of 11\t12:34\t1=B,2=AC"_s,
            u"2\t2026-06-08T09:00:00Z\t数学模拟卷二\topen\t0:00\t"_s}));
}

} // namespace
