// The paper index on a generated set, run by hand:
//   build/default/bench/search_bench [FILES] [--keep DIR] [--each]
// FILES (2,000 unless given) reading files of 10 pages each, every page about 1,500 characters of
// exam text, Chinese with Latin words, formulas and numbers, every glyph with a code. Prints:
//  1. indexing throughput against text extraction alone (the same reading of the movies), as a ratio;
//  2. the median and worst time of 100 queries of 1 to 6 characters (the best results the window
//     asks for, ranked) against a linear scan of the same extracted texts in memory (the best
//     pages, ranked), as ratios; and the time a screenful of results takes to read, with snippets;
//  3. the database's size against the extracted text (UTF-8);
//  4. peak memory while indexing several numbers of files, each in a process of its own.
// --keep DIR keeps the set, its texts and its index in DIR; a later run with the same DIR reads
// them back and measures size and queries only, for work on how queries are read (remove DIR to
// start over). --each prints every query's time.
#include "bench/search/examfiles.h"
#include "bench/swf/rss.h"
#include "client/core/search/localsearch.h"
#include "client/core/search/paperindex.h"
#include "client/core/search/papersearch.h"
#include "client/core/search/sourcetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string_view>

namespace {

using benchsearch::ExamText;
using benchsearch::PagesPerFile;

constexpr int Queries = 100;
constexpr size_t ResultsAsked = search::LocalSearch::kShownResults;
constexpr size_t RowsOnScreen = 20;

QString installationIn(const QString &folder)
{
    for (const char *sub : {"swf", "data", "doc", "list"})
        QDir(folder).mkpath(sub);
    return folder;
}

search::Places placesOf(const QString &folder)
{
    return search::Places::ofInstallation(core::Installation::portable(folder));
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void indexAll(const QString &folder)
{
    search::PaperIndex index(placesOf(folder), {false});
    index.scan();
    index.waitUntilComplete(std::chrono::hours(24));
    if (!index.report().error.isEmpty())
        std::fprintf(stderr, "index: %s\n", qPrintable(index.report().error));
}

// Run as a child: indexes the first count files of the set into a fresh installation and prints
// the peak resident memory.
int indexChild(const QString &set, int count, const QString &folder)
{
    installationIn(folder);
    const QStringList names = QDir(set).entryList({"*.swf"}, QDir::Files, QDir::Name).mid(0, count);
    for (const QString &name : names)
        QFile::link(set + '/' + name, folder + "/swf/" + name);
    resetPeakRss();
    indexAll(folder);
    std::printf("%.1f\n", peakRssMb());
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The reference: every page text searched in memory for the query, hits counted, the best kept.
size_t linearScan(const std::vector<std::string> &pages, const std::string &query)
{
    std::vector<std::pair<int, size_t>> hits;
    for (size_t p = 0; p < pages.size(); ++p) {
        int count = 0;
        const std::string_view page = pages[p];
        for (size_t at = page.find(query); at != std::string_view::npos; at = page.find(query, at + query.size()))
            ++count;
        if (count > 0)
            hits.emplace_back(count, p);
    }
    const size_t kept = std::min(hits.size(), ResultsAsked);
    std::partial_sort(hits.begin(), hits.begin() + std::ptrdiff_t(kept), hits.end(), std::greater<>());
    return hits.size();
}

std::vector<QString> sampleQueries(const std::vector<std::string> &pages)
{
    std::mt19937 random(7);
    std::vector<QString> queries;
    while (int(queries.size()) < Queries) {
        const QString page = QString::fromStdString(pages[random() % pages.size()]);
        const int length = 1 + int(queries.size()) % 6;
        const qsizetype at = qsizetype(random() % uint32_t(page.size()));
        const QString candidate = page.mid(at, length);
        const bool han = std::all_of(
            candidate.begin(), candidate.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
        if (candidate.size() == length && han)
            queries.push_back(candidate);
    }
    return queries;
}

// What a run measures on: the installation with its index, and every page's extracted text.
struct Prepared {
    QString set; // the generated reading files
    search::Places places;
    std::vector<std::string> pages;
    size_t textBytes = 0;
};

// The texts of every page, kept beside a set so that a later run need not extract them again.
void keepTexts(const QString &file, const std::vector<std::string> &pages)
{
    QFile kept(file);
    kept.open(QIODevice::WriteOnly);
    for (const std::string &page : pages)
        kept.write(page.c_str(), qint64(page.size() + 1));
}

std::vector<std::string> keptTexts(const QString &file)
{
    QFile kept(file);
    kept.open(QIODevice::ReadOnly);
    std::vector<std::string> pages;
    for (const QByteArray &page : kept.readAll().split('\0'))
        if (!page.isEmpty())
            pages.push_back(page.toStdString());
    return pages;
}

// 1. Generates the set in folder, then extraction alone and indexing (which extracts again), on
// warm files.
Prepared generateAndIndex(const QString &folder, int files)
{
    const QString app = installationIn(QDir(folder).filePath("app"));
    Prepared prepared {QDir(folder).filePath("set"), placesOf(app), {}, 0};
    QDir().mkpath(prepared.set);
    QElapsedTimer timer;
    timer.start();
    ExamText exam;
    for (int i = 0; i < files; ++i) {
        QFile file(QStringLiteral("%1/01_01_011_000_000_60_%2年 模拟试卷 第%3套.swf")
                       .arg(prepared.set)
                       .arg(2000 + i % 20)
                       .arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(benchsearch::readingFile(benchsearch::examPages(exam)));
    }
    std::printf("generated %d reading files of %d pages in %.1f s\n", files, PagesPerFile, seconds(timer));

    for (const QString &name : QDir(prepared.set).entryList({"*.swf"}, QDir::Files))
        QFile::link(prepared.set + '/' + name, app + "/swf/" + name);
    timer.restart();
    for (const search::Source &source : search::allSources(prepared.places)) {
        const search::SourceText text = search::readSource(source, prepared.places.installation.pageTextCacheDir());
        for (const std::string &page : text.papers.front().pages) {
            prepared.textBytes += page.size();
            prepared.pages.push_back(page);
        }
    }
    const double extraction = seconds(timer);
    timer.restart();
    indexAll(app);
    const double indexing = seconds(timer);
    std::printf("text extraction alone: %d files in %.2f s (%.0f files/s)\n", files, extraction, files / extraction);
    std::printf("indexing:              %d files in %.2f s (%.0f files/s)\n", files, indexing, files / indexing);
    std::printf("indexing throughput / extraction throughput: %.2f (aim >= 0.5)\n", extraction / indexing);
    keepTexts(QDir(folder).filePath("texts"), prepared.pages);
    return prepared;
}

// A set and index an earlier run kept in folder.
Prepared kept(const QString &folder)
{
    Prepared prepared {QDir(folder).filePath("set"), placesOf(QDir(folder).filePath("app")),
        keptTexts(QDir(folder).filePath("texts")), 0};
    for (const std::string &page : prepared.pages)
        prepared.textBytes += page.size();
    std::printf("the set, its texts and its index kept in %s\n", qPrintable(folder));
    return prepared;
}

// 2. Queries: the index as the window asks it, against a scan of the texts in memory.
void measureQueries(const Prepared &prepared, bool each)
{
    std::vector<std::string> pages = prepared.pages;
    for (std::string &page : pages)
        page = QString::fromStdString(page).toCaseFolded().toStdString();
    const std::vector<QString> queries = sampleQueries(pages);
    search::PaperSearch search(prepared.places);
    search.findRows(queries.front(), ResultsAsked); // opens the connection
    QElapsedTimer timer;
    std::vector<double> indexMs, scanMs, screenMs;
    size_t indexFound = 0, scanFound = 0;
    for (const QString &query : queries) {
        timer.start();
        const std::vector<search::FoundRow> found = search.findRows(query, ResultsAsked);
        indexMs.push_back(timer.nsecsElapsed() / 1e6);
        indexFound += found.size();
        timer.restart();
        for (size_t row = 0; row < std::min(found.size(), RowsOnScreen); ++row)
            search.snippet(search.describe(found[row]).value(), query);
        screenMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        scanFound += std::min(linearScan(pages, query.toStdString()), ResultsAsked);
        scanMs.push_back(timer.nsecsElapsed() / 1e6);
        if (each)
            std::printf("  %-8s index %7.3f ms, %3zu results\n", qPrintable(query), indexMs.back(), found.size());
    }
    std::printf("%d queries of 1-6 characters over %zu pages (results found: index %zu, scan %zu)\n", Queries,
        pages.size(), indexFound, scanFound);
    std::printf("query median: index %.3f ms, linear scan %.3f ms: %.0f times faster (aim >= 50)\n", median(indexMs),
        median(scanMs), median(scanMs) / median(indexMs));
    const double indexWorst = *std::max_element(indexMs.begin(), indexMs.end());
    const double scanWorst = *std::max_element(scanMs.begin(), scanMs.end());
    std::printf("query worst:  index %.3f ms, linear scan %.3f ms: %.0f times faster (aim >= 50)\n", indexWorst,
        scanWorst, scanWorst / indexWorst);
    std::printf("the first %zu results read with their snippets, as their rows are drawn: median %.3f ms, worst "
                "%.3f ms\n",
        RowsOnScreen, median(screenMs), *std::max_element(screenMs.begin(), screenMs.end()));
}

// 4. Peak memory, each count in a process of its own.
void measureMemory(const QString &program, const QString &set, const QString &folder, int files)
{
    for (int count : {files / 8, files / 4, files / 2, files}) {
        QProcess child;
        child.start(program,
            {"--index", set, QString::number(count), QDir(folder).filePath(QStringLiteral("memory-%1").arg(count))});
        child.waitForFinished(-1);
        std::printf("peak memory while indexing %5d files: %s MB\n", count,
            child.readAllStandardOutput().trimmed().constData());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--index")
        return indexChild(args[2], args[3].toInt(), args[4]);
    const bool each = args.removeAll("--each") > 0;
    QString keep;
    if (const qsizetype at = args.indexOf("--keep"); at > 0 && at + 1 < args.size()) {
        keep = args[at + 1];
        args.remove(at, 2);
    }
    const int files = args.size() > 1 ? args[1].toInt() : 2000;

    QTemporaryDir temporary;
    const QString folder = keep.isEmpty() ? temporary.path() : keep;
    const bool reuse = !keep.isEmpty() && QFile::exists(QDir(keep).filePath("texts"));
    const Prepared prepared = reuse ? kept(folder) : generateAndIndex(folder, files);

    // 3. Size.
    const QString databaseFile = prepared.places.installation.paperIndexFile();
    const qint64 database = QFileInfo(databaseFile).size() + QFileInfo(databaseFile + "-wal").size();
    std::printf("extracted text %.1f MB (UTF-8), database %.1f MB: %.2f times the text (aim <= 2)\n",
        prepared.textBytes / 1048576.0, database / 1048576.0, double(database) / double(prepared.textBytes));

    measureQueries(prepared, each);
    if (!reuse)
        measureMemory(app.applicationFilePath(), prepared.set, temporary.path(), files);
    return 0;
}
