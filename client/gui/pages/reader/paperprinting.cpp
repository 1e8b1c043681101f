/*
 * Turns the printer's range settings into a 1-based span of pages, then prints each page of a
 * movie on its own sheet. Pages are repeated for any copies the printer does not make itself.
 */
#include "client/gui/pages/reader/paperprinting.h"

#include "swf/paper.h"

#include <QPainter>
#include <QPrinter>

namespace gui {

std::pair<int, int> printedPages(const QPrinter &printer, int pageCount, int currentPage)
{
    switch (printer.printRange()) {
    case QPrinter::CurrentPage:
        return {currentPage, currentPage};
    case QPrinter::PageRange:
        // A fromPage of 0 means no range was given, so all pages are printed. For example, on 10
        // pages, from 3 to 1 gives 3..3, and from 4 to 20 gives 4..10.
        if (printer.fromPage() > 0)
            return {
                std::max(1, printer.fromPage()), std::min(pageCount, std::max(printer.fromPage(), printer.toPage()))};
        break;
    case QPrinter::AllPages:
    case QPrinter::Selection:
        break;
    }
    return {1, pageCount};
}

bool printPaper(QPrinter &printer, const swf::Movie &movie, int currentPage)
{
    const auto [first, last] = printedPages(printer, movie.frameCount(), currentPage);
    // When the printer makes copies itself, one pass is drawn.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (first > last || !painter.begin(&printer))
        return false;
    const swf::Renderer renderer(movie);
    // The painter's origin is the printable area's corner.
    const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    bool firstSheet = true;
    auto sheet = [&](int page) {
        // A new page comes before every sheet except the first, so no blank sheet leads the job.
        if (!firstSheet)
            printer.newPage();
        firstSheet = false;
        swf::drawPage(painter, renderer, page - 1, area);
    };
    const bool collate = printer.collateCopies();
    // Collated copies repeat the whole range (1,2,3,1,2,3); uncollated copies repeat each page in
    // place (1,1,2,2,3,3).
    for (int round = 0; round < (collate ? copies : 1); ++round) {
        for (int page = first; page <= last; ++page) {
            for (int copy = 0; copy < (collate ? 1 : copies); ++copy)
                sheet(page);
        }
    }
    return true;
}

} // namespace gui
