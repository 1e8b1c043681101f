// Milliseconds per frame and the frames per second they allow, for each document page of
// the shared test data, drawn from the parsed movie at its stage size and at 1920 x 1080.
#include "swf/movie.h"
#include "swf/render.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Renderer and view transform are built once outside the loop, so each iteration times only the
// white fill and painting frame 0; the fill keeps one pass's drawing from piling onto the last.
void renderPage(benchmark::State &state, std::shared_ptr<const swf::Movie> movie, QSize size)
{
    const swf::Renderer renderer(*movie);
    const QTransform view = swf::showAllTransform(movie->header().stage, QSizeF(size));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.paint(painter, 0, view);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // kIsRate divides the iteration count by elapsed time, giving frames per second.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Returns how many movies were registered; files that fail to open are skipped and not counted.
int registerDocumentPages()
{
    const QDir dir(QStringLiteral(PEMRA_TESTDATA_DIR "/swf/documents"));
    int count = 0;
    for (const QString &name : dir.entryList({"*.swf"}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Both sizes share one parsed movie through the shared pointer the registrations hold.
        auto movie = std::make_shared<const swf::Movie>(swf::Movie::parse(file.readAll()));
        const swf::Rect &stage = movie->header().stage;
        // Stage units are twips, 20 to a pixel: a 12000 x 16000 stage gives 600 x 800.
        const QSize sizes[] = {QSize(stage.width() / 20, stage.height() / 20), QSize(1920, 1080)};
        for (QSize size : sizes) {
            std::string label = name.chopped(4).toStdString() + "/" + std::to_string(size.width()) + "x"
                + std::to_string(size.height());
            // Five repetitions in real time, printing only their aggregates.
            benchmark::RegisterBenchmark(label.c_str(), renderPage, movie, size)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->UseRealTime();
        }
        ++count;
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    // Exits with 1 before initializing the library when nothing was registered.
    if (registerDocumentPages() == 0) {
        std::fprintf(stderr, "swf_bench: no document movies under %s/swf/documents\n", PEMRA_TESTDATA_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
