// The paper shown written as a PDF off the GUI thread: a page for each frame of the range chosen,
// the answer sheet's pages after them, each with its whole text, recognized first where the
// cache lacks it. A progress window shows the pages done and can stop the export.
#pragma once

#include "common/jobs.h"
#include "swf/movie.h"
#include "swf/pdfexport.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace swf::recognition {
class TextReader;
}

namespace gui {

struct PaperExport {
    QString path;
    QString title;
    std::shared_ptr<const swf::Movie> paper;
    std::shared_ptr<swf::recognition::TextReader> paperText;
    int first = 0, last = -1; // frames of the paper, 0-based, both included
    QString answerFile; // the answer sheet's movie; empty: none
    QString textCacheFolder; // where recognition keeps what it read (the installation's data/)
};

// Starts the export as a job of runner; its progress window stands over parent. done runs on the
// GUI thread with the outcome (a failure's is its error), unless the runner cancelled the job.
void startPaperExport(
    jobs::Runner &runner, PaperExport job, QWidget *parent, std::function<void(const swf::PdfOutcome &)> done);

} // namespace gui
