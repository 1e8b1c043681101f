/*
 * Reads every frame of a movie file as one page of text lines, through a TextReader keyed by the
 * movie's bytes and the cache folder. A page whose reading carries a note adds "page N: note" to
 * the notes, with N counted from 1.
 */
#include "client/core/exam/pages.h"

#include "common/failure.h"
#include "common/files.h"
#include "common/jobs.h"
#include "swf/recognition/recognitioncache.h"
#include "swf/recognition/textreader.h"

#include <QFile>

namespace exam {

ReadPages readPages(const QString &movieFile, const QString &cacheFolder, jobs::Control *control)
{
    QFile file(movieFile);
    if (!file.open(QIODevice::ReadOnly))
        throw files::FileError::cannotRead(movieFile, file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    const auto movie = std::make_shared<const swf::Movie>(swf::Movie::parse(bytes));
    swf::recognition::TextReader reader(movie, swf::recognition::movieKey(bytes), cacheFolder);
    ReadPages read;
    const int frames = movie->frameCount();
    for (int frame = 0; frame < frames; ++frame) {
        if (control) {
            // Cancellation is checked before each page. Progress counts the frames already done
            // out of the total, and a last report after the loop gives frames of frames.
            control->throwIfCancelled();
            control->progress({frame, frames, {}});
        }
        // The reader gets the control's cancel flag, or null when there is no control.
        swf::recognition::PageText page = reader.read(frame, control ? &control->cancelFlag() : nullptr);
        if (!page.note.isEmpty())
            read.notes << QStringLiteral("page %1: %2").arg(frame + 1).arg(page.note);
        // Every frame adds one entry, even an empty one, so a page's index equals its frame
        // number.
        read.pages.push_back(std::move(page.lines));
    }
    if (control)
        control->progress({frames, frames, {}});
    return read;
}

} // namespace exam
