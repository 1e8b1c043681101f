// The notebook's movie store: the copies of the movies its items need, in its folder, each once,
// named by the SHA-256 of its content. Copying and reading touch only files and run on any thread;
// clean-up runs inside a write transaction of the database, which alone knows which movies are
// named.
//
// Clean-up. A movie file is deleted only inside a write transaction, which sees every committed
// row and during which no other connection commits, and only when no piece names it. The movies an
// item's removal (or a failed import) released go at once; any other file no row names, copied by
// an add or an import in flight in this or another process, or left by one that was killed, goes
// once it is a day old. An add's own transaction makes sure every movie it names is there and
// copies it again if clean-up took it (restoreMissingMovies, and the import likewise): so a
// committed item always has its movies however two processes interleave, and the day's grace only
// spares that second copy.
#pragma once

#include "client/core/notebook/item.h"
#include "swf/movie.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>

class QIODevice;

namespace sql {
class Connection;
}

namespace notebook {

// Movies are copied, hashed and streamed a megabyte at a time.
inline constexpr qint64 MovieChunk = 1 << 20;

QString sha256Of(QIODevice &device);

// Hashes the item's movies and copies those the notebook lacks into its folder. Throws
// NotebookError (ReadFailed, WriteFailed) when a movie cannot be read or kept.
PreparedItem storeMovies(const Places &places, const NewItem &item);

// Inside the add's transaction: copies again, from its source, any movie of the item that
// clean-up took since storeMovies; outcome counts what was copied.
void restoreMissingMovies(const Places &places, const PreparedItem &prepared, AddOutcome &outcome);

// Deletes those of the movies that no piece names any more.
void removeReleasedMovies(sql::Connection &db, const Places &places, const std::set<QString> &released);
// Deletes the files no piece names that are older than the grace of an add in flight.
void removeOrphanMovies(sql::Connection &db, const Places &places);

// The movies the database lists that are missing or do not match their hash.
QStringList checkMovies(sql::Connection &db, const Places &places);

// A kept movie, parsed: what a card's picture is drawn from. Throws NotebookError: ReadFailed when
// the file cannot be read, Damaged when it is no movie.
swf::Movie readMovie(const Places &places, const QString &hash);

} // namespace notebook
