// Whether a file is a movie the player can show whole: what a reading file fetched from the
// site must be before it is kept.
#pragma once

#include <QByteArray>
#include <QString>

namespace swf {

// True when the bytes parse as a movie whose body is as long as its header states, that ends
// with its End tag and has a frame. Random bytes, a movie cut short and a broken body fail.
bool isWholeMovie(const QByteArray &file);
// The same for the file at path; false when it cannot be read.
bool isWholeMovieFile(const QString &path);

} // namespace swf
