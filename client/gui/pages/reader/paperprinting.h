// A paper on a printer: the pages the print settings ask for, each on a sheet of its own, fitted
// to the printable area with its aspect kept, drawn as the reader and the PDF export draw them.
#pragma once

#include "swf/movie.h"

#include <utility>

class QPrinter;

namespace gui {

// The pages (1-based, both included) the printer's settings ask for: all of them, a range
// clamped to the paper, or the page shown.
std::pair<int, int> printedPages(const QPrinter &printer, int pageCount, int currentPage);

// Prints those pages, the copies the printer cannot make itself included; false when the printer
// cannot be drawn on.
bool printPaper(QPrinter &printer, const swf::Movie &movie, int currentPage);

} // namespace gui
