// An answer sheet read for the answers it holds: its movie and the text of each of its pages, as
// the codes of its fonts give it. Capture looks the answer to a question up in it.
#pragma once

#include "swf/movie.h"
#include "swf/pagetext.h"

#include <QString>

#include <memory>
#include <vector>

namespace reader {

struct AnswerSheet {
    QString path;
    std::shared_ptr<const swf::Movie> movie;
    std::vector<std::vector<swf::TextLine>> pages; // one a frame; empty past swf::MaxMovieChars

    // Reads the movie at path and its pages' text; throws std::runtime_error saying why it cannot.
    static AnswerSheet read(const QString &path);
};

} // namespace reader
