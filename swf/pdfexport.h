// Movies written as one PDF: a page for each frame, as large as the stage (20 twips to the point),
// drawn as the reader draws it, in vectors, with the page's whole text laid unseen over it.
#pragma once

#include "swf/movie.h"
#include "swf/pagetext.h"

#include <QPdfWriter>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace swf {

// Frames of one movie, in order.
struct PdfPart {
    std::shared_ptr<const Movie> movie;
    int first = 0; // 0-based
    int last = -1; // included; -1: the last frame
    // The whole text of a frame, called on the writing thread; none: pages without a text layer.
    std::function<std::vector<TextLine>(int frame)> text;
};

struct PdfJob {
    QString title;
    std::vector<PdfPart> parts;
    // Called before each page and once at the end with the pages done so far; false stops the
    // export, which then leaves nothing behind.
    std::function<bool(int done, int total)> progress;
};

struct PdfOutcome {
    bool written = false;
    bool stopped = false;
    int pages = 0;
    QString error; // why nothing was written, when not stopped
};

// The pages of a part: its range clamped to the movie's frames; empty when it names none.
std::pair<int, int> partFrames(const PdfPart &part);

// Opens file (a QSaveFile named for the PDF) and a writer onto it that counts in twips, titled and
// signed by the client; null, and error saying why, when the file cannot be opened.
std::unique_ptr<QPdfWriter> pdfWriterOnto(QSaveFile &file, const QString &title, QString &error);

// Writes the job's pages to path, which is replaced only once the whole file is written.
PdfOutcome writePdf(const QString &path, const PdfJob &job);

} // namespace swf
