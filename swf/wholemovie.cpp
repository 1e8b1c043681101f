/*
 * Tells whether bytes form a complete movie: the header's stated length must match the body
 * exactly, and the parsed movie needs frames and an End tag. A ParseError from either step gives
 * false.
 */
#include "swf/wholemovie.h"

#include "swf/container.h"
#include "swf/movie.h"

#include <QFile>

#include <algorithm>

namespace swf {

namespace {

constexpr int kEndTag = 0;

bool endsWithItsEndTag(const Movie &movie)
{
    const auto &counts = movie.tagCounts();
    return std::any_of(counts.begin(), counts.end(), [](const TagCount &tag) { return tag.code == kEndTag; });
}

} // namespace

bool isWholeMovie(const QByteArray &file)
{
    try {
        const Container container = openContainer(file);
        // The stated length includes the 8-byte header: a length of 1000 needs exactly 992 body
        // bytes, so a cut or padded file fails.
        if (container.fileLength < 8 || qint64(container.fileLength) - 8 != container.body.size())
            return false;
        const Movie movie = Movie::parse(file);
        return movie.frameCount() > 0 && endsWithItsEndTag(movie);
    } catch (const ParseError &) {
        return false; // not a movie: the caller keeps nothing
    }
}

bool isWholeMovieFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && isWholeMovie(file.readAll());
}

} // namespace swf
