/*
 * Writes the frames of several movies into one PDF. writePdf first totals the pages with
 * partFrames, then opens the target through pdfWriterOnto, whose resolution makes one device unit
 * a twip. For each part it makes a Renderer, and for each frame it sets that movie's page layout,
 * draws the page and, when the part gives text, the text layer over it. The progress callback can
 * stop the export at each page and once at the end. An early return never commits the QSaveFile,
 * so the file at path keeps what it held.
 */
#include "swf/pdfexport.h"

#include "swf/paper.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace swf {

namespace {

// A device unit of the PDF is a twip: the stage maps onto the page unscaled.
constexpr int TwipsPerInch = 1440;

QPageLayout pageLayoutOf(const Movie &movie)
{
    // ExactMatch keeps the stage's own size rather than snapping to a nearby standard paper size,
    // and the empty margins make the full page the drawable area.
    return QPageLayout(QPageSize(pageSizeInPoints(movie), QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF());
}

int pageCount(const PdfJob &job)
{
    int total = 0;
    for (const PdfPart &part : job.parts) {
        const auto [first, last] = partFrames(part);
        // A part can give last below first, for example a movie with no frames (0, -1), so it adds
        // nothing rather than a negative count.
        total += std::max(0, last - first + 1);
    }
    return total;
}

} // namespace

std::pair<int, int> partFrames(const PdfPart &part)
{
    // For example, with 10 frames, first -3 and last -1 give {0, 9}, and last 20 also ends at 9.
    // The first frame is not clamped from above, so first 12 gives {12, 9}, which counts as empty.
    const int count = part.movie ? part.movie->frameCount() : 0;
    const int last = part.last < 0 ? count - 1 : std::min(part.last, count - 1);
    return {std::max(0, part.first), last};
}

std::unique_ptr<QPdfWriter> pdfWriterOnto(QSaveFile &file, const QString &title, QString &error)
{
    // The file is opened before the writer is built on it; on failure the caller gets null and the
    // reason in error.
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return nullptr;
    }
    auto writer = std::make_unique<QPdfWriter>(&file);
    // At 1440 dots per inch a device unit is 1/1440 inch, which is a twip, 20 to the point.
    writer->setResolution(TwipsPerInch);
    writer->setTitle(title);
    writer->setCreator(QStringLiteral("佩姆（Pemra）"));
    return writer;
}

PdfOutcome writePdf(const QString &path, const PdfJob &job)
{
    PdfOutcome outcome;
    const int total = pageCount(job);
    // With no pages the target file is never opened or touched.
    if (total == 0) {
        outcome.error = QStringLiteral("no page to write");
        return outcome;
    }
    QSaveFile file(path);
    const std::unique_ptr<QPdfWriter> opened = pdfWriterOnto(file, job.title, outcome.error);
    if (!opened)
        return outcome;
    QPdfWriter &writer = *opened;
    // The renderers, with the fonts they made, outlive the painter: the fonts are written last.
    std::vector<std::unique_ptr<Renderer>> renderers;
    QPainter painter;
    for (const PdfPart &part : job.parts) {
        const auto [first, last] = partFrames(part);
        const Renderer &renderer = *renderers.emplace_back(std::make_unique<Renderer>(*part.movie));
        for (int frame = first; frame <= last; ++frame) {
            // This is called with the pages finished so far, before each page is drawn.
            if (job.progress && !job.progress(outcome.pages, total)) {
                outcome.stopped = true;
                return outcome;
            }
            const QPageLayout layout = pageLayoutOf(*part.movie);
            // Each page takes its own movie's size. The layout is set before painter.begin on the
            // first page and before newPage on later ones, so it applies to the page that follows.
            writer.setPageLayout(layout);
            if (outcome.pages == 0 ? !painter.begin(&writer) : !writer.newPage()) {
                outcome.error = QStringLiteral("cannot write %1").arg(path);
                return outcome;
            }
            // The page is a whole number of points, the stage centred on it.
            const QRectF area(QPointF(0, 0), QSizeF(layout.fullRectPoints().size()) * TwipsPerPixel);
            drawPage(painter, renderer, frame, area);
            if (part.text)
                drawTextLayer(painter, part.text(frame), pageTransform(*part.movie, area));
            ++outcome.pages;
        }
    }
    // A final call lets the caller stop even after the last page, before anything is committed.
    if (job.progress && !job.progress(outcome.pages, total)) {
        outcome.stopped = true;
        return outcome;
    }
    // The painter is ended, which finishes the PDF, before the save file replaces path.
    painter.end();
    if (!file.commit()) {
        outcome.error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return outcome;
    }
    outcome.written = true;
    return outcome;
}

} // namespace swf
