// pemra-tool papers: the index of an installation built with recognition, and searched, on the
// shared document pages and on papers of the demo site.
#include "common/gbk.h"
#include "formats/scraper.h"
#include "site/catalog.h"
#include "tests/support/demosite.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Only the exit code and the standard output lines are kept; errors are not captured.
struct ToolRun {
    int exitCode = -1;
    QStringList lines;
};

ToolRun tool(const QStringList &args)
{
    QProcess process;
    // The installation folder is given as a positional argument of each subcommand.
    process.start(PEMRA_TOOL, QStringList {"papers"} + args);
    process.waitForFinished(-1);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    return {process.exitCode(), out.split('\n', Qt::SkipEmptyParts)};
}

void copy(const QString &from, const QString &to)
{
    // QFile::copy does not create folders and fails if the target exists, so the parent folder is
    // made first.
    QDir().mkpath(QFileInfo(to).path());
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
}

QStringList linesStartingWith(const ToolRun &run, const QString &head)
{
    QStringList found;
    for (const QString &line : run.lines) {
        if (line.startsWith(head))
            found << line;
    }
    return found;
}

// The result lines whose name, kind and page are these.
QStringList linesOf(const ToolRun &run, const QString &name, const char *kind, int page)
{
    return linesStartingWith(run, name + '\t' + kind + '\t' + QString::number(page) + '\t');
}

TEST(PapersTool, FindsPhrasesOfTheSharedDocumentPagesAtTheirPage)
{
    QTemporaryDir app;
    // The installation holds an empty data folder and two movies under swf/.
    QDir(app.path()).mkpath("data");
    const QString documents = testpaths::testDataDir() + "/swf/";
    copy(documents + "multipage/Paper.swf", app.filePath("swf/Paper.swf"));
    copy(documents + "documents/tourismnz2008_20.swf", app.filePath("swf/tourismnz2008_20.swf"));

    // The first run adds both files and recognizes 4 pages. The second run finds the files
    // unchanged and recognizes nothing again.
    const ToolRun built = tool({"index", app.path()});
    EXPECT_EQ(built.exitCode, 0);
    ASSERT_EQ(built.lines.size(), 1);
    EXPECT_TRUE(built.lines[0].startsWith("2 files added, ")) << built.lines[0].toStdString();
    EXPECT_TRUE(built.lines[0].endsWith("; 4 pages recognized")) << built.lines[0].toStdString();
    EXPECT_EQ(tool({"index", app.path()}).lines,
        QStringList {"0 files added, 0 updated, 0 removed, 2 unchanged; 0 pages recognized"});

    // Each hit is one line holding the name, the kind, the page and a snippet with the matched
    // words in «». The upper-case query below still matches the capitalized words, so matching
    // ignores case.
    const ToolRun debate = tool({"search", app.path(), "democratic", "debate"});
    EXPECT_EQ(debate.exitCode, 0);
    ASSERT_EQ(debate.lines.size(), 1);
    EXPECT_TRUE(debate.lines[0].startsWith("Paper\treading\t2\t")) << debate.lines[0].toStdString();
    EXPECT_TRUE(debate.lines[0].contains(QString::fromUtf8("«democratic» «debate»")));

    const ToolRun progressive = tool({"search", app.path(), "progressive", "COMMUNICATIONS"});
    const QStringList third = linesOf(progressive, "Paper", "reading", 3);
    ASSERT_EQ(third.size(), 1) << progressive.lines.join('\n').toStdString();
    EXPECT_TRUE(third[0].contains(QString::fromUtf8("«Progressive» «Communications»")));

    // Letters the converter left without codes: found only by their recognized shapes.
    const ToolRun channel = tool({"search", app.path(), "channel", "component", "strategy"});
    // These words come only from the recognized letter shapes of the tourism page.
    ASSERT_EQ(linesOf(channel, "tourismnz2008_20", "reading", 1).size(), 1) << channel.lines.join('\n').toStdString();

    // No hit gives exit code 1 and no output.
    const ToolRun none = tool({"search", app.path(), "nowhere-to-be-found"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.lines.isEmpty());
}

TEST(PapersTool, FindsATwoCharacterChineseWordInTheDemoSitesPapers)
{
    QTemporaryDir dir;
    const QString app = dir.filePath("app");
    journey::DemoSite::install(app);
    const QString site = journey::DemoSite::generated();

    // Papers past the first three (whose documents are tens of megabytes) and without a figure:
    // two that ask about 电磁 and one that does not.
    const QString word = QString::fromUtf8("电磁");
    std::vector<const site::Paper *> asking, other;
    const site::Catalog catalog = site::buildCatalog(site::Profile::Demo);
    for (const site::Paper *paper : catalog.papers()) {
        // Papers with sequence 0 to 2 and papers with a figure are skipped. The rest are sorted by
        // whether their questions contain the word.
        if (paper->sequence < 3 || paper->hasFigure)
            continue;
        const bool asks = site::questionsOf(*paper, site::Profile::Demo).join(' ').contains(word);
        (asks ? asking : other).push_back(paper);
    }
    ASSERT_GE(asking.size(), 2u);
    ASSERT_GE(other.size(), 1u);
    const auto swfOf = [](const site::Paper *paper) { return gbk::toPath(site::paperSwfName(paper->fullName)); };
    // The first paper that asks is installed as a movie (a reading hit), the second only as its
    // document (a document hit on page 0), and one that does not ask as a movie.
    copy(site + "/swf/" + swfOf(asking[0]), app + "/swf/" + swfOf(asking[0]));
    copy(site + "/doc/" + gbk::toPath(asking[1]->fullName), app + "/doc/" + gbk::toPath(asking[1]->fullName));
    copy(site + "/swf/" + swfOf(other[0]), app + "/swf/" + swfOf(other[0]));
    // Each leaf's first list page is stored in list/ under its cache file name. These pages supply
    // the titles that catalog hits come from.
    for (const site::Category *leaf : catalog.leaves()) {
        copy(site + "/soft/" + gbk::toPath(leaf->path()) + "list_1.html",
            app + "/list/" + gbk::toPath(formats::CacheFileName(leaf->path())));
    }

    ASSERT_EQ(tool({"index", app}).exitCode, 0);
    const ToolRun found = tool({"search", app, word});
    EXPECT_EQ(found.exitCode, 0);
    const QString reading = gbk::toQString(asking[0]->name);
    const QString document = gbk::toQString(asking[1]->name);
    // Exactly two hits, so the installed paper without the word adds none.
    ASSERT_EQ(found.lines.size(), 2) << found.lines.join('\n').toStdString();
    EXPECT_EQ(linesStartingWith(found, reading + "\treading\t").size(), 1);
    EXPECT_EQ(linesOf(found, document, "document", 0).size(), 1) << found.lines.join('\n').toStdString();
    for (const QString &line : found.lines)
        EXPECT_TRUE(line.section('\t', 3).contains(QString::fromUtf8("«电磁»"))) << line.toStdString();

    const QString title = gbk::toQString(other[0]->name);
    // Searching for a paper's title gives a catalog hit on page 0 that sorts before the other
    // hits.
    const ToolRun titles = tool({"search", app, title});
    EXPECT_EQ(linesOf(titles, title, "catalog", 0).size(), 1) << titles.lines.join('\n').toStdString();
    ASSERT_FALSE(titles.lines.isEmpty());
    EXPECT_EQ(titles.lines.first().section('\t', 0, 0), title) << "a title hit comes first";
}

} // namespace
