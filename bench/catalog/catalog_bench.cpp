// Speed of the catalog: the list-page scraper against a bare scan for its marker, the refresh
// of every leaf category of the large site against one curl process on a kept-alive
// connection, the counts timer over that site's list cache, and a huge cached page. Run by hand:
// build/default/bench/catalog_bench.
#include "client/core/catalog/catalog.h"
#include "client/core/catalog/listpages.h"
#include "client/core/configuration.h"
#include "client/core/pagerequests.h"
#include "client/gui/pages/catalog/catalogmodels.h"
#include "client/gui/pages/catalog/frmshiti.h"
#include "common/files.h"
#include "common/gbk.h"
#include "common/jobs.h"
#include "formats/scraper.h"
#include "site/pages.h"
#include "site/testsite.h"
#include "tests/support/recordedrequests.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <map>
#include <thread>

namespace {

// The large site, generated once per run.
struct LargeSite {
    testsite::TestSite site {site::Profile::Large};
    std::vector<std::string> leafPaths;
    std::vector<std::string> fullNames;

    LargeSite()
    {
        for (const site::Category *leaf : site.catalog().leaves())
            leafPaths.push_back(leaf->path());
        for (const site::Paper *paper : site.catalog().papers())
            fullNames.push_back(paper->fullName);
    }
};

LargeSite &largeSite()
{
    static LargeSite instance;
    return instance;
}

// A list page of the site's own form holding papers of the large site until it has the size.
const std::string &pageOfMegabytes(int megabytes)
{
    static std::map<int, std::string> pages;
    std::string &page = pages[megabytes];
    if (page.empty()) {
        const std::vector<std::string> &all = largeSite().fullNames;
        std::vector<std::string> names;
        for (size_t bytes = 0; bytes < size_t(megabytes) << 20; bytes += 400)
            names.push_back(all[names.size() % all.size()]);
        page = site::listPage(gbk::literal("试题"), names);
    }
    return page;
}

void BM_ParsePage(benchmark::State &state)
{
    const std::string &page = pageOfMegabytes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(formats::ParsePage(page));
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
    while (page.size() < size_t(state.range(0)) << 20)
        page += gbk::literal("<tr><td>名称:<a href=x>paper</a></td></tr>\r\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(formats::ParsePage(page));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_ParsePageWithoutTitles)->Arg(10)->Unit(benchmark::kMillisecond);

// The same folder served without delaying small writes, so a kept-alive connection is not held
// up by delayed acknowledgements.
class NoDelayServer {
public:
    explicit NoDelayServer(const QString &root)
    {
        m_server.set_mount_point("/", root.toStdString());
        m_server.set_tcp_nodelay(true);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~NoDelayServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

QTemporaryDir &installation()
{
    static QTemporaryDir dir;
    for (const char *folder : {"data", "list"})
        QDir(dir.path()).mkpath(folder);
    return dir;
}

core::Installation paths()
{
    return core::Installation::portable(installation().path());
}

struct RefreshFigures {
    std::vector<double> refreshMs; // the first run fills an empty cache, the second replaces it
    double curlMs = 0;
};
std::map<std::string, RefreshFigures> refreshes;

jobs::Runner &benchJobs()
{
    static jobs::Runner runner;
    return runner;
}

// The refresh of every leaf's list cache, as the catalog's job runs it.
void refreshLeaves(const std::string &soft)
{
    const std::atomic_bool neverCancelled {false};
    for (const std::string &leaf : largeSite().leafPaths)
        catalog::fetchToCache(soft + leaf + "list_1.html", paths().listCacheFile(leaf), neverCancelled);
}

void refreshAgainst(benchmark::State &state, const std::string &name, const std::string &host)
{
    const std::string soft = "http://" + host + "/soft/";
    RefreshFigures &figures = refreshes[name];
    QDir(installation().filePath("list")).removeRecursively();
    QDir(installation().path()).mkpath("list");
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        refreshLeaves(soft);
        figures.refreshMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.SetIterationTime(figures.refreshMs.back() / 1e3);
    }
    QStringList curlArgs {"-s"};
    for (const std::string &leaf : largeSite().leafPaths)
        curlArgs << "-o"
                 << "/dev/null" << QString::fromStdString(soft + leaf + "list_1.html");
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start("curl", curlArgs);
    curl.waitForFinished(-1);
    figures.curlMs = double(clock.nsecsElapsed()) / 1e6;
}

void BM_RefreshAllCategories_SiteServer(benchmark::State &state)
{
    refreshAgainst(state, "the site's server", largeSite().site.host());
}
BENCHMARK(BM_RefreshAllCategories_SiteServer)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefreshAllCategories_NoDelayServer(benchmark::State &state)
{
    NoDelayServer server(largeSite().site.root());
    refreshAgainst(state, "a server with TCP_NODELAY over the same files", server.host());
}
BENCHMARK(BM_RefreshAllCategories_NoDelayServer)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

double countsReadMs = 0;
double countsGuiMs = 0;
double countsTotalMs = 0;
size_t countsFiles = 0;

// The catalog alone: no other page takes its papers.
using NoOtherPages = testsupport::RecordedRequests;

// The counts of the large site's category tree over its list cache, as the refresh left it.
void BM_CountsTimer(benchmark::State &state)
{
    files::writeFileAtomically(installation().filePath("PMClass.pmk"),
        files::readFile(largeSite().site.installDir() + "/PMClass.pmk").value_or(""));
    if (QDir(installation().filePath("list")).isEmpty())
        refreshLeaves("http://" + largeSite().site.host() + "/soft/");
    countsFiles = size_t(QDir(installation().filePath("list")).count() - 2);
    core::Configuration config(paths());
    NoOtherPages noOtherPages;
    for (auto _ : state) {
        QElapsedTimer read;
        read.start();
        size_t papers = 0;
        for (const std::string &leaf : largeSite().leafPaths)
            papers += formats::CountCachedPapers(catalog::readCache(paths().listCacheFile(leaf)).value_or(""));
        countsReadMs = double(read.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(papers);

        catalog::Catalog shown(paths(), core::Site::fromHost(largeSite().site.host()), benchJobs());
        gui::TuFrmShiTi view(shown, config, noOtherPages);
        view.LoadCategories();
        bool counted = false;
        QObject::connect(&view, &gui::TuFrmShiTi::countsShown, [&] { counted = true; });
        QElapsedTimer clock;
        clock.start();
        shown.countWhenReady();
        countsGuiMs = double(clock.nsecsElapsed()) / 1e6;
        while (!counted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        countsTotalMs = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(countsTotalMs / 1e3);
        benchJobs().cancelAllAndWait();
    }
}
BENCHMARK(BM_CountsTimer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double bytesPerEntry = 0;

// Heap in use, as the allocator counts it.
size_t heapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Shows a cached category in the view and handles events until its list is filled.
void showFilled(gui::TuFrmShiTi &view, const std::string &category)
{
    bool filled = false;
    const QMetaObject::Connection done =
        QObject::connect(&view.catalog(), &catalog::Catalog::papersShown, [&] { filled = true; });
    view.ShowCachedCategory(category);
    while (!filled)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(done);
}

// Stores a list page of the large site's papers with this many entries as the cache of a
// category; gives its size in bytes.
size_t cachePageOf(size_t entries, const std::string &category)
{
    const std::vector<std::string> &all = largeSite().fullNames;
    std::vector<std::string> names;
    for (size_t k = 0; k < entries; ++k)
        names.push_back(all[k % all.size()]);
    const std::string page = site::listPage(gbk::literal("试题"), names);
    files::writeFileAtomically(paths().listCacheFile(category), page);
    return page.size();
}

// A catalog view on the screen with nothing listed yet.
struct ShownView {
    core::Configuration config {paths()};
    NoOtherPages noOtherPages;
    catalog::Catalog shownCatalog {paths(), core::Site::fromHost(largeSite().site.host()), benchJobs()};
    gui::TuFrmShiTi view {shownCatalog, config, noOtherPages};

    ShownView()
    {
        view.resize(800, 600);
        view.show();
        QCoreApplication::processEvents();
    }
};

// Heap the catalog view holds per paper once a list page of 300,000 entries is shown from the list
// cache (its first kMaxPapers papers) and laid out; the page and its parsed entries are freed
// by then.
void BM_PaperListMemory(benchmark::State &state)
{
    const std::string category = "memory/";
    cachePageOf(300000, category);
    for (auto _ : state) {
        ShownView shown;
        gui::TuFrmShiTi &view = shown.view;
        const size_t before = heapInUse();
        showFilled(view, category);
        QCoreApplication::processEvents();
        bytesPerEntry = double(heapInUse() - before) / double(view.papers()->rowCount());
        state.counters["bytes_per_entry"] = bytesPerEntry;
        benchJobs().cancelAllAndWait();
    }
}
BENCHMARK(BM_PaperListMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

double hugePageMegabytes = 0;
double hugePageShownMs = 0;
double hugePageLongestStallMs = 0;
double hugePageHeapMegabytes = 0;

// A cached page of 1,000,000 entries shown in the view: the time until its list is filled, the
// longest time the GUI thread answered no timer meanwhile, and the heap the view then holds.
void BM_HugePage(benchmark::State &state)
{
    const std::string category = "huge/";
    hugePageMegabytes = double(cachePageOf(1000000, category)) / (1 << 20);
    for (auto _ : state) {
        ShownView shown;
        const size_t before = heapInUse();
        QElapsedTimer sinceTick;
        qint64 longestStall = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
        ticks.start(1);
        sinceTick.start();
        QElapsedTimer clock;
        clock.start();
        showFilled(shown.view, category);
        hugePageShownMs = double(clock.nsecsElapsed()) / 1e6;
        hugePageLongestStallMs = double(std::max(longestStall, sinceTick.elapsed()));
        hugePageHeapMegabytes = double(heapInUse() - before) / (1 << 20);
        state.SetIterationTime(hugePageShownMs / 1e3);
        benchJobs().cancelAllAndWait();
    }
}
BENCHMARK(BM_HugePage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keeps the CPU time of every run, to compare them at the end; on a shared machine it varies
// less than the wall-clock time.
class Collector : public benchmark::ConsoleReporter {
public:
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    const auto perByte = [&](const char *name, int megabytes) {
        return collector.seconds[std::string(name) + "/" + std::to_string(megabytes)] / megabytes;
    };
    if (collector.seconds.count("BM_ParsePage/50") && collector.seconds.count("BM_MarkerScan/50")) {
        std::printf("ParsePage CPU time per byte, 50 MB vs 1 MB: %.2fx (goal at most 1.5x)\n",
            perByte("BM_ParsePage", 50) / perByte("BM_ParsePage", 1));
        for (const int mb : {1, 10, 50})
            std::printf("ParsePage vs bare marker scan (memmem), CPU time, %d MB: %.2fx (goal at most 3x)\n", mb,
                perByte("BM_ParsePage", mb) / perByte("BM_MarkerScan", mb));
    }
    for (const auto &[server, figures] : refreshes) {
        for (size_t run = 0; run < figures.refreshMs.size(); ++run)
            std::printf("Refresh of the large site's %zu leaf categories from %s, %s: %.0f ms; one curl process, "
                        "kept-alive connection: %.0f ms; ratio %.2fx (aim at most 2x)\n",
                largeSite().leafPaths.size(), server.c_str(), run == 0 ? "empty cache" : "replacing the cache",
                figures.refreshMs[run], figures.curlMs, figures.refreshMs[run] / figures.curlMs);
    }
    if (countsTotalMs > 0)
        std::printf("Counts over %zu cache files: reading and counting %.0f ms (on a worker); GUI thread %.1f ms "
                    "before, then the captions; %.0f ms until the counts are shown\n",
            countsFiles, countsReadMs, countsGuiMs, countsTotalMs);
    if (bytesPerEntry > 0)
        std::printf("Catalog view heap per shown paper, 300000 entries: %.0f bytes (aim under 1 KB)\n", bytesPerEntry);
    if (hugePageShownMs > 0)
        std::printf("Cached page of 1000000 entries (%.0f MB): its first %zu shown after %.0f ms; longest GUI stall "
                    "%.0f ms; view heap %.1f MB\n",
            hugePageMegabytes, catalog::kMaxPapers, hugePageShownMs, hugePageLongestStallMs, hugePageHeapMegabytes);
    return 0;
}
