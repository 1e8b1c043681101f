// Practice sheets: chosen questions on A4 pages, renumbered, each piece at its natural size
// (scaled down only to fit the width), under a header with a title, the date and lines for the
// name and the score; optionally space to write below each, and the answers on pages of their own
// at the end. Written through the reader's drawing path as a vector PDF whose text layer holds
// the text inside the pieces' boxes and nothing drawn outside them.
#pragma once

#include "client/core/notebook/notebook.h"
#include "swf/movie.h"
#include "swf/pagetext.h"

#include <QDate>
#include <QPagedPaintDevice>
#include <QRectF>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace notebook {

struct SheetPiece {
    std::shared_ptr<const swf::Movie> movie;
    int frame = 0;
    QRectF box; // stage twips
    std::vector<swf::TextLine> lines; // the page's text; only what lies in the box is written
};

struct SheetQuestion {
    std::vector<SheetPiece> question, answer;
};

struct SheetOptions {
    QString title = QStringLiteral("练习卷");
    QDate date = QDate::currentDate();
    bool writingSpace = false;
    bool answers = false;
};

struct SheetOutcome {
    bool written = false;
    int pages = 0;
    QString error;
};

// The page's characters that lie in the box, line by line.
std::vector<swf::TextLine> linesInside(const std::vector<swf::TextLine> &lines, const QRectF &box);

// Draws the sheet on A4 pages of a PDF writer or a printer.
SheetOutcome paintSheet(
    QPagedPaintDevice &device, const std::vector<SheetQuestion> &questions, const SheetOptions &options);

// Writes the sheet to path, replaced only once the whole file is written.
SheetOutcome writeSheet(const QString &path, const std::vector<SheetQuestion> &questions, const SheetOptions &options);

// The notebook's items as sheet questions: each movie read once from the notebook's copy, each
// page's whole text through recognition (its results kept in recognitionFolder; empty keeps none).
// Throws NotebookError when a movie cannot be read, or when stop was set before the end.
std::vector<SheetQuestion> sheetQuestions(const Notebook &notebook, const std::vector<Item> &items,
    const QString &recognitionFolder, const std::atomic_bool *stop = nullptr);

} // namespace notebook
