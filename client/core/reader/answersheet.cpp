/*
 * Opens an answer sheet's file, parses its movie, and pulls the text of each frame into pages, so
 * that lookups later need no reparse.
 */
#include "client/core/reader/answersheet.h"

#include <QFile>

#include <stdexcept>

namespace reader {

AnswerSheet AnswerSheet::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            "Cannot read the answer sheet " + path.toStdString() + ": " + file.errorString().toStdString());
    AnswerSheet sheet;
    sheet.path = path;
    sheet.movie = std::make_shared<const swf::Movie>(swf::Movie::parse(file.readAll()));
    // A running count of characters over the pages read so far. After it reaches
    // swf::MaxMovieChars, each later frame gets an empty page, so pages still has one entry per
    // frame. The frame that crosses the limit is kept whole.
    size_t characters = 0;
    for (int frame = 0; frame < int(sheet.movie->frameCount()); ++frame) {
        if (characters >= swf::MaxMovieChars) {
            sheet.pages.emplace_back();
            continue;
        }
        sheet.pages.push_back(swf::frameText(*sheet.movie, frame));
        characters += swf::characterCount(sheet.pages.back());
    }
    return sheet;
}

} // namespace reader
