// Generating the large site (the target is well under a minute) and searching it.
#include "site/generator.h"
#include "site/pages.h"

#include "common/gbk.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Each iteration writes into a new temporary directory, removed when it goes out of scope, so no
// run reuses another's files; the summary's paper and leaf counts become counters.
void GenerateLargeSite(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir temp;
        const site::GenerateSummary summary = site::generate(temp.filePath("www"), {site::Profile::Large});
        state.counters["papers"] = summary.papers;
        state.counters["leaves"] = summary.leaves;
    }
}
// A single iteration, since one generation is the whole measurement, reported in seconds.
BENCHMARK(GenerateLargeSite)->Iterations(1)->Unit(benchmark::kSecond);

void SearchLargeSite(benchmark::State &state)
{
    // The catalog and name list are built once before the loop, so only searchPapers is timed.
    const site::Catalog catalog = site::buildCatalog(site::Profile::Large);
    std::vector<std::string> names;
    for (const site::Paper *paper : catalog.papers())
        names.push_back(paper->fullName);
    const std::string keyword = gbk::literal("数学 北京 2009");
    for (auto _ : state)
        benchmark::DoNotOptimize(site::searchPapers(names, keyword, 100));
}
BENCHMARK(SearchLargeSite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application is made, so it starts with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
