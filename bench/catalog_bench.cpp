// Speed of the catalog: the list-page scraper against a bare scan for its marker, the refresh
// of every leaf category against one curl process on a kept-alive connection, and the counts
// timer over a large list cache. Run by hand: build/default/bin/bench_catalog.
#include "files.h"
#include "frmshiti.h"
#include "gbk.h"
#include "global.h"
#include "inifiles.h"
#include "listworkers.h"
#include "scraper.h"
#include "treelistfile.h"
#include "workers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstring>
#include <map>
#include <thread>

namespace {

// Together with kPapersPerLeaf, this sets the size of the loopback site, the category tree and the
// list cache alike.
constexpr int kLeaves = 2000;       // the large site's leaf categories
constexpr int kPapersPerLeaf = 50;  // 100,000 papers spread over them

// Builds a distinct name per leaf and paper: for leaf 3, paper 5 it begins "02_4_3_000_000_135_",
// from 1 + 5 % 2 = 2, 3 % 12 + 1 = 4 and 100 + 35 % 900 = 135. Literal text and the paper index
// follow, then ".doc".
std::string fullName(int leaf, int paper)
{
    return "0" + std::to_string(1 + paper % 2) + "_" + std::to_string(leaf % 12 + 1) + "_" + std::to_string(leaf)
        + "_000_000_" + std::to_string(100 + paper * 7 % 900) + "_" + gbk::literal("高考数学模拟试卷第")
        + std::to_string(paper) + gbk::literal("套") + ".doc";
}

std::string row(const std::string &name)
{
    return "<tr>" + gbk::literal("<td>名称:") + "<a href=\"/doc/" + name + "\" target=\"_blank\" title=\"" + name
        + "\">" + name + "</a></td><td>" + gbk::literal("大小") + "</td><td>2012-05-01</td></tr>\r\n";
}

std::string listPage(int leaf, int papers)
{
    std::string page = "<html><head><title>list</title></head><body><table>\r\n";
    for (int paper = 0; paper < papers; ++paper)
        page += row(fullName(leaf, paper));
    return page + "</table></body></html>\r\n";
}

// Pages are kept per size in a static map, so the scraper and the memmem scan read identical bytes
// and only the first call builds. Rows are appended until the size reaches megabytes << 20 (10
// gives 10,485,760 bytes), so the page slightly overshoots. On later calls the condition fails at
// once.
const std::string &pageOfMegabytes(int megabytes)
{
    static std::map<int, std::string> pages;
    std::string &page = pages[megabytes];
    for (int paper = 0; page.size() < size_t(megabytes) << 20; ++paper)
        page += row(fullName(paper % kLeaves, paper));
    return page;
}

void BM_ParsePage(benchmark::State &state)
{
    const std::string &page = pageOfMegabytes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog::ParsePage(page));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_ParsePage)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The floor: one pass over the same bytes finding every marker, nothing cut or copied.
void BM_MarkerScan(benchmark::State &state)
{
    const std::string &page = pageOfMegabytes(int(state.range(0)));
    const std::string marker = gbk::literal("<td>名称:");
    for (auto _ : state) {
        size_t found = 0;
        const char *at = page.data();
        const char *end = page.data() + page.size();
        // memmem returns null once no marker is left. Restarting just past each hit counts markers
        // without overlap, one per row here.
        while (const void *hit = memmem(at, size_t(end - at), marker.data(), marker.size())) {
            ++found;
            at = static_cast<const char *>(hit) + marker.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_MarkerScan)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// Markers without title attributes: every entry searches the rest of the page.
void BM_ParsePageWithoutTitles(benchmark::State &state)
{
    std::string page;
    // The page is rebuilt each time the benchmark runs, outside the timed loop, up to 10,485,760
    // bytes for argument 10.
    while (page.size() < size_t(state.range(0)) << 20)
        page += gbk::literal("<tr><td>名称:<a href=x>paper</a></td></tr>\r\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog::ParsePage(page));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_ParsePageWithoutTitles)->Arg(10)->Unit(benchmark::kMillisecond);

// A site of kLeaves leaf list pages on loopback.
class LoopbackSite {
public:
    LoopbackSite()
    {
        for (int leaf = 0; leaf < kLeaves; ++leaf)
            put("soft/" + path(leaf) + "list_1.html", listPage(leaf, kPapersPerLeaf));
        m_server.set_mount_point("/", m_dir.path().toStdString());
        // Without it, a kept-alive connection waits for delayed acknowledgements at every request.
        m_server.set_tcp_nodelay(true);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks, so it runs on its own thread. The constructor returns only
        // once the server reports running.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackSite()
    {
        // stop makes listen_after_bind return; without it the join would wait forever.
        m_server.stop();
        m_thread.join();
    }

    static std::string path(int leaf)
    {
        // Spreads leaves over three levels: leaf 1234 gives "22/123/1234/" and leaf 0 gives
        // "10/0/0/". The trailing slash lets callers append "list_1.html".
        return std::to_string(10 + leaf / 100) + "/" + std::to_string(leaf / 10) + "/" + std::to_string(leaf) + "/";
    }
    std::string soft() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/soft/"; }

private:
    void put(const std::string &name, const std::string &bytes)
    {
        const QString file = m_dir.filePath(QString::fromStdString(name));
        QDir().mkpath(QFileInfo(file).absolutePath());
        files::writeFileAtomically(file, bytes);
    }

    // Declared before m_server, so the folder exists when the constructor mounts it and is removed
    // only after the server is destroyed.
    QTemporaryDir m_dir;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

std::vector<std::string> leafPaths()
{
    std::vector<std::string> paths;
    for (int leaf = 0; leaf < kLeaves; ++leaf)
        paths.push_back(LoopbackSite::path(leaf));
    return paths;
}

QTemporaryDir &installation()
{
    static QTemporaryDir dir;
    for (const char *folder : {"data", "list"})
        QDir(dir.path()).mkpath(folder);
    return dir;
}

std::string appDir()
{
    return gbk::fromPath(installation().path()) + "/";
}

double refreshMs = 0;
double curlMs = 0;

void BM_RefreshAllCategories(benchmark::State &state)
{
    LoopbackSite site;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The flag is never set, so the refresh runs to the end. Manual time records this one
        // iteration's wall clock in seconds.
        catalog::TUpdateWeb({}, leafPaths(), site.soft(), appDir(), {}).Execute(std::atomic_bool{false});
        refreshMs = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(refreshMs / 1e3);
    }
    // One curl process fetches every page in order, with an -o /dev/null pair per URL. Its time
    // includes starting the process.
    QStringList curlArgs{"-s"};
    for (const std::string &leaf : leafPaths())
        curlArgs << "-o" << "/dev/null" << QString::fromStdString(site.soft() + leaf + "list_1.html");
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start("curl", curlArgs);
    curl.waitForFinished(-1);
    curlMs = double(clock.nsecsElapsed()) / 1e6;
}
BENCHMARK(BM_RefreshAllCategories)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double countsReadMs = 0;
double countsGuiMs = 0;
double countsTotalMs = 0;

// The category tree of the large cache: groups of 100 leaves each.
void writeCategoryFile()
{
    // A group row starts every hundred leaves and each leaf row gets depth 1, so 2000 leaves give
    // 20 groups and 2020 rows. The group row is pushed before depth is set.
    std::vector<shell::GridRow> rows;
    for (int leaf = 0; leaf < kLeaves; ++leaf) {
        shell::GridRow category;
        if (leaf % 100 == 0) {
            category.cells = {gbk::literal("大类") + std::to_string(leaf / 100), "g/"};
            rows.push_back(category);
        }
        category.depth = 1;
        category.cells = {gbk::literal("小类") + std::to_string(leaf), LoopbackSite::path(leaf)};
        rows.push_back(category);
    }
    shell::GridModel grid(2);
    grid.replaceRows(rows);
    shell::WriteTreeListFile(grid, installation().filePath("PMClass.pmk"));
}

void BM_CountsTimer(benchmark::State &state)
{
    // Fills the list cache before the timed loop with the same 50-paper pages the loopback site
    // serves, so counting needs no server.
    for (int leaf = 0; leaf < kLeaves; ++leaf)
        files::writeFileAtomically(catalog::ListCachePath(appDir(), LoopbackSite::path(leaf)), listPage(leaf, kPapersPerLeaf));
    writeCategoryFile();
    settings::TIniFiles config(appDir());
    for (auto _ : state) {
        QElapsedTimer read;
        read.start();
        size_t papers = 0;
        for (const std::string &leaf : leafPaths())
            papers += catalog::CountCachedPapers(catalog::ReadCache(catalog::ListCachePath(appDir(), leaf)).value_or(""));
        countsReadMs = double(read.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(papers);

        // A fresh view per iteration, loaded before the clock starts. The connection is made
        // before RefreshCounts, so a countsShown emitted during the call is still seen.
        catalog::TuFrmShiTi view(appDir());
        view.LoadCategories(config);
        bool shown = false;
        QObject::connect(&view, &catalog::TuFrmShiTi::countsShown, [&] { shown = true; });
        QElapsedTimer clock;
        clock.start();
        // countsGuiMs covers only this call on the GUI thread. Events are then handled in slices
        // of at most 5 ms until the counts arrive, and countsTotalMs covers both.
        view.RefreshCounts();
        countsGuiMs = double(clock.nsecsElapsed()) / 1e6;
        while (!shown)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        countsTotalMs = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(countsTotalMs / 1e3);
        // Stops the workers while the view, which goes out of scope at the end of this iteration,
        // is still alive.
        workers::StopAll();
    }
}
BENCHMARK(BM_CountsTimer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keeps the CPU time of every run, to compare them at the end; on a shared machine it varies
// less than the wall-clock time.
class Collector : public benchmark::ConsoleReporter {
public:
    // benchmark_name carries the argument, as in "BM_ParsePage/50", the key main looks up.
    // GetAdjustedCPUTime is per iteration in the run's unit, so ratios cancel the unit.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            seconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, so the view needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    // Per-iteration CPU time divided by megabytes: for a linear parser, 50 MB costs fifty times 1
    // MB and the first ratio is 1.
    const auto perByte = [&](const char *name, int megabytes) {
        return collector.seconds[std::string(name) + "/" + std::to_string(megabytes)] / megabytes;
    };
    // The map's operator[] would read a missing run as 0, so nothing is printed when a filter
    // skipped the 50 MB runs.
    if (collector.seconds.count("BM_ParsePage/50") && collector.seconds.count("BM_MarkerScan/50")) {
        std::printf("ParsePage CPU time per byte, 50 MB vs 1 MB: %.2fx (goal at most 1.5x)\n",
                    perByte("BM_ParsePage", 50) / perByte("BM_ParsePage", 1));
        for (const int mb : {1, 10, 50})
            std::printf("ParsePage vs bare marker scan (memmem), CPU time, %d MB: %.2fx (goal at most 3x)\n", mb,
                        perByte("BM_ParsePage", mb) / perByte("BM_MarkerScan", mb));
    }
    if (curlMs > 0)
        std::printf("Refresh of %d leaf categories: %.0f ms; one curl process, kept-alive connection: %.0f ms; "
                    "ratio %.2fx (aim at most 2x)\n",
                    kLeaves, refreshMs, curlMs, refreshMs / curlMs);
    if (countsTotalMs > 0)
        std::printf("Counts over %d cache files: reading and counting %.0f ms (on a worker); GUI thread %.1f ms "
                    "before and the captions after, %.0f ms to the counts shown\n",
                    kLeaves, countsReadMs, countsGuiMs, countsTotalMs);
    return 0;
}
