/*
 * Writes a paper as a PDF in a runner job behind a window-modal progress dialog. partReadBy pairs
 * a movie with a text reader, so each frame's lines are read on demand and the stop flag is
 * honoured. answerPart builds the same kind of part for the answer sheet it loads from disk.
 * exportPaper puts the paper's frame range first, adds the answer part when there is one, and
 * hands the job to writePdf. startPaperExport owns the dialog: its cancel button sets a shared
 * flag that the progress callback turns into a stop, and the finish callback removes the dialog
 * before passing the outcome on.
 */
#include "client/gui/pages/reader/paperexport.h"

#include "swf/recognition/textreader.h"

#include <QFile>
#include <QProgressDialog>

namespace gui {

namespace {

// The lambda keeps the reader alive through its shared pointer but holds stop by reference, so the
// flag must outlive every call of part.text.
swf::PdfPart partReadBy(std::shared_ptr<const swf::Movie> movie, std::shared_ptr<swf::recognition::TextReader> reader,
    const std::atomic_bool &stop)
{
    swf::PdfPart part;
    part.movie = std::move(movie);
    part.text = [reader = std::move(reader), &stop](int frame) { return reader->read(frame, &stop).lines; };
    return part;
}

// The answer sheet's part, read from its file; an error says why it cannot be.
std::optional<swf::PdfPart> answerPart(const PaperExport &job, const std::atomic_bool &stop, QString &error)
{
    QFile file(job.answerFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(job.answerFile, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    try {
        // The cache key comes from the same bytes that were parsed. Parsing throws swf::ParseError
        // on a bad movie; the handler below turns it into an error prefixed with the file name.
        auto movie = std::make_shared<const swf::Movie>(swf::Movie::parse(bytes));
        auto reader = std::make_shared<swf::recognition::TextReader>(
            movie, swf::recognition::movieKey(bytes), job.textCacheFolder);
        return partReadBy(movie, reader, stop);
    } catch (const swf::ParseError &e) {
        error = QStringLiteral("%1: %2").arg(job.answerFile, QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

swf::PdfOutcome exportPaper(
    const PaperExport &job, const std::atomic_bool &stop, std::function<bool(int done, int total)> progress)
{
    swf::PdfJob pdf;
    pdf.title = job.title;
    pdf.progress = std::move(progress);
    swf::PdfPart paper = partReadBy(job.paper, job.paperText, stop);
    paper.first = job.first;
    paper.last = job.last;
    pdf.parts.push_back(paper);
    // An empty answerFile means the PDF holds only the paper's frames first..last.
    if (!job.answerFile.isEmpty()) {
        swf::PdfOutcome failed;
        auto answer = answerPart(job, stop, failed.error);
        // When the answer sheet cannot be loaded, writePdf is never called and the caller gets
        // failed, carrying the error that answerPart filled in.
        if (!answer)
            return failed;
        pdf.parts.push_back(*answer);
    }
    return swf::writePdf(job.path, pdf);
}

} // namespace

// The export ends with its outcome, a person's "取消" included, so that the reader hears of every
// export; only the runner's own cancel (the client quitting) drops it.
void startPaperExport(
    jobs::Runner &runner, PaperExport job, QWidget *parent, std::function<void(const swf::PdfOutcome &)> done)
{
    // A range of 0..0 makes the dialog a busy indicator until the first step sets a maximum. With
    // autoClose and autoReset off it stays at its last value until the finish callback hides it. A
    // minimum duration of 0 shows it at once.
    auto *progress = new QProgressDialog(QStringLiteral("正在导出PDF…"), QStringLiteral("取消"), 0, 0, parent);
    progress->setObjectName("dlgExportProgress");
    progress->setWindowTitle(QStringLiteral("导出PDF"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setMinimumWidth(320);
    progress->show();
    // The dialog's cancel slot, the worker's progress callback and the progress slot all share
    // this flag; the shared pointer keeps it alive for whichever of them runs last.
    auto stopped = std::make_shared<std::atomic_bool>(false);
    QObject::connect(progress, &QProgressDialog::canceled, progress, [stopped] { *stopped = true; });
    runner.run(
        progress,
        [job = std::move(job), stopped](jobs::Control &control) {
            // Returning false tells the writer to stop, once either the runner or the dialog has
            // asked for it. Text recognition is only given the runner's cancel flag.
            return exportPaper(job, control.cancelFlag(), [&](int pages, int total) {
                control.progress({pages, total, {}});
                return !control.cancelled() && !*stopped;
            });
        },
        [progress, done = std::move(done)](jobs::Result<swf::PdfOutcome> ended) {
            progress->hide();
            progress->deleteLater();
            swf::PdfOutcome outcome;
            try {
                // value() may throw; the message it carries becomes the outcome's error.
                outcome = ended.value();
            } catch (const std::exception &failure) {
                outcome.error = QString::fromStdString(failure.what());
            }
            done(outcome);
        },
        [progress, stopped](const jobs::Progress &step) {
            // Once cancel has been pressed, later steps leave the dialog untouched.
            if (*stopped)
                return;
            const int pages = int(step.done), total = int(step.total);
            progress->setMaximum(total);
            progress->setValue(pages);
            // The label names the page being written. For example, 3 done of 10 reads page 4 of
            // 10, and 10 of 10 stays at 10 because of the min.
            progress->setLabelText(
                QStringLiteral("正在导出PDF：第 %1 页，共 %2 页…").arg(std::min(pages + 1, total)).arg(total));
        });
}

} // namespace gui
