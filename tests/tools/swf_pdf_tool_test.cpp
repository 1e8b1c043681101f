// pemra-tool swf pdf: a range of a paper's pages and its answer sheet's pages in one PDF, with
// their text; what it refuses.
#include "site/movies.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The exit code with the standard output and the standard error, each as text.
struct Finished {
    int exitCode = -1;
    QString output, errors;
};

Finished run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(-1);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

// Pages are numbered from 1, each with the heading "<heading> <i>" and one line of text. EXPECT is
// used here because ASSERT needs a void function. The function returns the written file's path.
QString writeMovie(const QTemporaryDir &folder, const QString &name, const QString &heading, int pages)
{
    std::vector<site::MoviePage> written;
    for (int i = 1; i <= pages; ++i)
        written.push_back({QStringLiteral("%1 %2").arg(heading).arg(i), {QStringLiteral("A line of page %1.").arg(i)}});
    const std::string bytes = site::pagesMovie(written);
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    return file.fileName();
}

TEST(SwfPdfTool, WritesARangeOfThePaperThenTheAnswerSheet)
{
    QTemporaryDir folder;
    const QString paper = writeMovie(folder, "paper.swf", "Question page", 4);
    const QString answer = writeMovie(folder, "answer.swf", "Answer page", 2);
    const QString pdf = folder.filePath("out.pdf");
    // Pages 2 and 3 of the paper are followed by both pages of the answer sheet, which gives 4
    // pages. pdfinfo confirms that count.
    const Finished written = run(PEMRA_TOOL,
        {"swf", "pdf", paper, pdf, "--pages", "2-3", "--answer", answer, "--cache", folder.filePath("cache")});
    ASSERT_EQ(written.exitCode, 0) << written.errors.toStdString();
    EXPECT_TRUE(written.output.contains("4 pages written")) << written.output.toStdString();
    EXPECT_TRUE(run(PDFINFO, {pdf}).output.contains(QRegularExpression("Pages: +4\\n")));
    const QString text = run(PDFTOTEXT, {pdf, "-"}).output;
    const QStringList order {"Question page 2", "Question page 3", "Answer page 1", "Answer page 2"};
    qsizetype at = 0;
    // Each search starts where the previous heading was found, so the headings must appear in this
    // order.
    for (const QString &heading : order) {
        at = text.indexOf(heading, at);
        EXPECT_GE(at, 0) << heading.toStdString() << " in order in " << text.toStdString();
    }
    EXPECT_FALSE(text.contains("Question page 1"));
}

TEST(SwfPdfTool, RefusesWhatNamesNoPage)
{
    QTemporaryDir folder;
    const QString paper = writeMovie(folder, "paper.swf", "Page", 2);
    const QString pdf = folder.filePath("out.pdf");
    // Bad arguments (a backwards range, no output file) exit with 2. Inputs that cannot be used (a
    // page beyond the frames, a missing movie) exit with 1. No PDF is left in any case.
    EXPECT_EQ(run(PEMRA_TOOL, {"swf", "pdf", paper, pdf, "--pages", "2-1"}).exitCode, 2) << "a range backwards";
    EXPECT_EQ(run(PEMRA_TOOL, {"swf", "pdf", paper}).exitCode, 2) << "no output file";
    const Finished beyond = run(PEMRA_TOOL, {"swf", "pdf", paper, pdf, "--pages", "5"});
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_TRUE(beyond.errors.contains("beyond the 2 frames")) << beyond.errors.toStdString();
    EXPECT_EQ(run(PEMRA_TOOL, {"swf", "pdf", folder.filePath("missing.swf"), pdf}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
