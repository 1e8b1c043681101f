// PDF export against drawing. Prints the time of exporting an 84-page document (24 lines of Latin
// and Chinese text a page, a figure on every fourth page, each page's text laid over it) against
// drawing all its frames to images of the stage's size in the same run (the goal: at most 3
// times), the resident memory as the export goes on (the goal: flat in the number of pages), and
// the size of pages of shapes and text as vectors against the same pages as 300 dpi pictures.
#include "bench/swf/rss.h"
#include "site/movies.h"
#include "swf/paper.h"
#include "swf/pdfexport.h"
#include "swf/render.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Pages = 84;

std::shared_ptr<const swf::Movie> movieOf(const std::string &file)
{
    return std::make_shared<const swf::Movie>(swf::Movie::parse(QByteArray(file.data(), qsizetype(file.size()))));
}

std::vector<site::MoviePage> document(int count)
{
    std::vector<site::MoviePage> pages;
    for (int i = 0; i < count; ++i) {
        site::MoviePage page {QString::fromUtf8("第%1页 Page %1").arg(i + 1), {}, i % 4 == 0};
        for (int line = 0; line < 24; ++line)
            page.lines << (line % 2
                    ? QString::fromUtf8("已知函数的定义域是全体实数，求函数的最小值，并说明理由。第%1行")
                    : QStringLiteral("Read the passage below and answer the questions, line %1."))
                              .arg(line + 1);
        pages.push_back(page);
    }
    return pages;
}

swf::PdfPart partWithCodesText(std::shared_ptr<const swf::Movie> movie)
{
    swf::PdfPart part {movie, 0, -1, {}};
    part.text = [movie](int frame) { return swf::frameText(*movie, frame); };
    return part;
}

void exportAgainstDrawing(const QString &folder)
{
    // Each side reads its own copy of the movie, so that neither finds what the other built.
    const std::string file = site::pagesMovie(document(Pages), site::figureImage(7));
    const auto drawn = movieOf(file);
    const auto movie = movieOf(file);
    const QSize stage(site::kMovieWidth, site::kMovieHeight);
    QElapsedTimer timer;
    timer.start();
    for (int frame = 0; frame < drawn->frameCount(); ++frame)
        swf::renderFrame(*drawn, frame, stage, Qt::white);
    const double drawing = timer.nsecsElapsed() / 1e6;

    swf::PdfJob job;
    job.parts = {partWithCodesText(movie)};
    std::vector<double> memory;
    job.progress = [&memory](int done, int) {
        if (done == 10 || done == 42 || done == Pages)
            memory.push_back(rssMb());
        return true;
    };
    timer.restart();
    const swf::PdfOutcome outcome = swf::writePdf(folder + "/document.pdf", job);
    const double exporting = timer.nsecsElapsed() / 1e6;
    std::printf("%d-page document: PDF export %.0f ms, drawing its frames to %dx%d images %.0f ms: %.2fx "
                "(goal: at most 3x)%s\n",
        Pages, exporting, stage.width(), stage.height(), drawing, exporting / drawing,
        outcome.written ? "" : " (not written)");
    if (memory.size() == 3)
        std::printf("resident memory while exporting, after page 10: %.0f MB, 42: %.0f MB, 84: %.0f MB\n", memory[0],
            memory[1], memory[2]);
}

qint64 fileSize(const QString &path)
{
    return QFile(path).size();
}

// The frame drawn at 300 dpi into a picture, the picture alone on a PDF page of the same size.
qint64 asPicture(const swf::Movie &movie, const QString &path)
{
    const QSizeF points = swf::pageSizeInPoints(movie);
    const QSize pixels = (points * 300 / 72).toSize();
    const QImage picture = swf::renderFrame(movie, 0, pixels, Qt::white);
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), picture);
    painter.end();
    return fileSize(path);
}

void vectorsAgainstPictures(const QString &folder, const char *name, std::shared_ptr<const swf::Movie> movie)
{
    const QString vectors = folder + "/vectors.pdf";
    swf::PdfJob job;
    job.parts = {partWithCodesText(movie)};
    job.parts.front().last = 0;
    swf::writePdf(vectors, job);
    const qint64 picture = asPicture(*movie, folder + "/picture.pdf");
    std::printf("%s: as vectors with its text %.1f KB, as a 300 dpi picture %.1f KB: %.1fx smaller\n", name,
        fileSize(vectors) / 1024.0, picture / 1024.0, double(picture) / double(fileSize(vectors)));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    exportAgainstDrawing(folder.path());
    vectorsAgainstPictures(
        folder.path(), "a generated page of shapes and text", movieOf(site::pagesMovie({document(1).front()})));
    QFile shared(QStringLiteral(PEMRA_TESTDATA_DIR "/swf/documents/tourismnz2008_20.swf"));
    if (shared.open(QIODevice::ReadOnly))
        vectorsAgainstPictures(folder.path(), "shared document page 20 (text, tables, no picture)",
            std::make_shared<const swf::Movie>(swf::Movie::parse(shared.readAll())));
    return 0;
}
