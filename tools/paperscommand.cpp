// pemra-tool papers: the paper index of an installation, built or brought up to date (page
// recognition included), and searched the way the window searches it.
#include "client/core/search/paperindex.h"
#include "client/core/search/papersearch.h"
#include "common/gbk.h"
#include "tools/toolcommand.h"

#include <QDir>

#include <chrono>
#include <cstdio>

namespace {

const char *const Usage = "usage: pemra-tool papers index APPDIR | papers search APPDIR WORDS...\n";
// Hit marks in the printed snippets.
const QString MarkOpen = QStringLiteral("«");
const QString MarkClose = QStringLiteral("»");

// APPDIR is made absolute first, so a relative argument names the same installation however the
// derived places use it.
search::Places placesOf(const QString &appDir)
{
    return search::Places::ofInstallation(core::Installation::portable(QDir(appDir).absolutePath()));
}

// Tabs and line breaks become spaces so that a name or snippet cannot break the tab-separated,
// one-result-a-line output: "a\tb\nc" prints as "a b c".
QString oneLine(QString text)
{
    return text.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
}

int index(const QString &appDir)
{
    search::PaperIndex index(placesOf(appDir));
    index.scan();
    // The scan is awaited for up to a year, in effect without limit, so the report read next
    // describes the finished run.
    index.waitUntilComplete(std::chrono::hours(24 * 365));
    const search::PaperIndex::Report report = index.report();
    if (report.rebuilt)
        std::printf("the index was damaged or of another version: rebuilt from the files\n");
    std::printf("%d files added, %d updated, %d removed, %d unchanged; %d pages recognized\n", report.added,
        report.updated, report.removed, report.unchanged, report.recognizedPages);
    // The counts are printed before the error is checked, so a run that fails still shows what it
    // did before exiting with 1.
    if (!report.error.isEmpty()) {
        std::fprintf(stderr, "pemra-tool: %s\n", qPrintable(report.error));
        return 1;
    }
    return 0;
}

int find(const QString &appDir, const QStringList &words)
{
    search::PaperSearch search(placesOf(appDir));
    // The words are joined with spaces into one query, and the same joined text is passed to
    // snippet() below so that the marked hits are those of the query.
    const std::vector<search::SearchResult> results = search.find(words.join(' '), 0);
    for (const search::SearchResult &result : results) {
        const QString line = oneLine(result.name) + '\t' + search::kindName(result.kind) + '\t'
            + QString::number(result.page) + '\t'
            + oneLine(search.snippet(result, words.join(' ')).marked(MarkOpen, MarkClose)) + '\n';
        std::fputs(line.toUtf8().constData(), stdout);
    }
    // Exit code 1 when nothing matched, so that a script can test for a match.
    return results.empty() ? 1 : 0;
}

int run(const QStringList &args)
{
    // Any other argument shape, such as "index" with extra words or "search" without words, falls
    // through to the usage text and exit code 2.
    if (args.size() == 2 && args[0] == "index")
        return index(args[1]);
    if (args.size() >= 3 && args[0] == "search")
        return find(args[1], args.mid(2));
    std::fputs(Usage, stderr);
    return 2;
}

const tool::Registration registration {{
    "papers",
    "  papers index APPDIR            build the installation's paper index or bring it up to date, page\n"
    "                                 recognition included; prints what it did\n"
    "  papers search APPDIR WORDS...  the papers holding every word, best first, one a line: name, kind,\n"
    "                                 page (0: not a movie's page) and snippet («hits» marked), tab-separated;\n"
    "                                 exits 1 when none does",
    run,
}};

} // namespace
