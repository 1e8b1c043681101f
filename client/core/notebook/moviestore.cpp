/*
 * Keeps movies in the notebook folder under the SHA-256 of their content, and deletes the ones no
 * row names. storeMovies copies an item's movies through keepMovie ahead of the add's transaction
 * and records where each came from. restoreMissingMovies repeats the copy inside that transaction
 * for any copy that clean-up took meanwhile. The two removal functions open their own write
 * transaction, so the set of used hashes cannot change while files go. checkMovies and readMovie
 * only read.
 */
#include "client/core/notebook/moviestore.h"

#include "client/core/notebook/store.h"
#include "client/core/sql/sqlite.h"
#include "client/core/sql/transaction.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <filesystem>

namespace notebook {

namespace {

// A movie file no row names is left this long: an add or import in flight may have just copied it.
constexpr auto OrphanGrace = std::chrono::hours(24);

// What copying movies wrote.
struct Copied {
    // Grows only when a new copy is committed; a copy that is already there adds nothing.
    int movies = 0;
    std::int64_t bytes = 0;
};

// Copies a file into the notebook's folder under its hash, a megabyte at a time, unless a whole
// copy is there already; such a copy is touched, so that clean-up's grace for files no row names
// counts from now. Returns the hash; copied counts what was copied.
QString keepMovie(const Places &places, const QString &file, Copied &copied)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        throw NotebookError(failure::Kind::ReadFailed, file,
            "cannot read " + file.toStdString() + ": " + source.errorString().toStdString());
    }
    // Hashing reads the source to its end, so the seek below rewinds it before copying.
    const QString hash = sha256Of(source);
    const QString kept = places.movieFile(hash);
    const QFileInfo keptInfo(kept);
    // Equal size is taken as a whole copy, and the content is not compared here; a copy of another
    // size is written again.
    if (keptInfo.exists() && keptInfo.size() == source.size()) {
        std::error_code ignored; // a copy left untouched is only taken sooner: the add's check copies it again
        std::filesystem::last_write_time(kept.toStdString(), std::filesystem::file_time_type::clock::now(), ignored);
        return hash;
    }
    source.seek(0);
    // QSaveFile writes to a temporary file and puts it under the hash name only on commit, so no
    // partial movie ever carries that name.
    QSaveFile copy(kept);
    auto cannotWrite = [&] {
        return NotebookError(failure::Kind::WriteFailed, kept,
            "cannot write " + kept.toStdString() + ": " + copy.errorString().toStdString());
    };
    if (!copy.open(QIODevice::WriteOnly))
        throw cannotWrite();
    QByteArray buffer;
    // An empty read ends the loop both at end of file and on a read error; the check after the
    // loop tells the two apart.
    while (!(buffer = source.read(MovieChunk)).isEmpty()) {
        if (copy.write(buffer) != buffer.size())
            throw cannotWrite();
    }
    if (source.error() != QFileDevice::NoError) {
        throw NotebookError(failure::Kind::ReadFailed, file,
            "cannot read " + file.toStdString() + ": " + source.errorString().toStdString());
    }
    // Without a commit, QSaveFile discards its temporary file when destroyed, which also covers
    // the throws above.
    if (!copy.commit())
        throw cannotWrite();
    ++copied.movies;
    copied.bytes += source.size();
    return hash;
}

} // namespace

QString sha256Of(QIODevice &device)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads from the current position to the end; the lowercase hex digest, 64 characters, is the
    // name a movie is kept under.
    hash.addData(&device);
    return QString::fromLatin1(hash.result().toHex());
}

PreparedItem storeMovies(const Places &places, const NewItem &newItem)
{
    if (newItem.question.empty())
        throw NotebookError(failure::Kind::Other, {}, "an item needs at least one piece of its question");
    const Places kept = normalized(places);
    PreparedItem prepared;
    Copied copied;
    Item &item = prepared.item;
    // Question pieces come first, then answer pieces. A movie used by several pieces is hashed
    // each time but copied at most once, and emplace keeps the first source recorded for a hash.
    for (const bool answer : {false, true}) {
        for (const NewPiece &piece : answer ? newItem.answer : newItem.question) {
            const QString hash = keepMovie(kept, piece.movieFile, copied);
            prepared.sources.emplace(hash, piece.movieFile);
            (answer ? item.answer : item.question).push_back({hash, piece.frame, piece.box, piece.text});
        }
    }
    prepared.moviesCopied = copied.movies;
    prepared.bytesCopied = copied.bytes;
    item.paper = newItem.paper;
    item.category = newItem.category;
    item.tags = newItem.tags;
    item.note = newItem.note;
    item.added = newItem.added;
    item.due = newItem.added;
    return prepared;
}

void restoreMissingMovies(const Places &places, const PreparedItem &prepared, AddOutcome &outcome)
{
    const Item &item = prepared.item;
    for (const auto *pieces : {&item.question, &item.answer}) {
        for (const Piece &piece : *pieces) {
            // Only existence is checked: any file under the hash name is taken as the movie.
            if (QFileInfo::exists(places.movieFile(piece.movie)))
                continue;
            const auto source = prepared.sources.find(piece.movie);
            // A hash with no recorded source cannot be copied again, so the add fails rather than
            // commit an item whose movie is gone.
            if (source == prepared.sources.end()) {
                throw NotebookError(failure::Kind::ReadFailed, places.movieFile(piece.movie),
                    "the movie " + piece.movie.toStdString() + " is not in the notebook");
            }
            Copied copied;
            // The source is hashed anew; if it no longer gives the name the piece uses, a copy
            // under another name would not serve the piece.
            if (keepMovie(places, source->second, copied) != piece.movie) {
                throw NotebookError(failure::Kind::ReadFailed, source->second,
                    source->second.toStdString() + " changed after it was copied");
            }
            outcome.moviesCopied += copied.movies;
            outcome.bytesCopied += copied.bytes;
        }
    }
}

void removeReleasedMovies(sql::Connection &db, const Places &places, const std::set<QString> &released)
{
    if (released.empty())
        return;
    sql::Transaction transaction(db);
    // Read inside the transaction, so no piece naming one of these hashes can be committed between
    // this check and the deletion.
    const std::set<QString> used = usedMovies(db);
    for (const QString &hash : released) {
        if (!used.count(hash))
            QFile::remove(places.movieFile(hash));
    }
    transaction.commit();
}

void removeOrphanMovies(sql::Connection &db, const Places &places)
{
    sql::Transaction transaction(db);
    const std::set<QString> used = usedMovies(db);
    // Example: run at noon UTC with a grace of 24 hours, this removes unnamed files last modified
    // before noon of the day before.
    const QDateTime graceStart =
        QDateTime::currentDateTimeUtc().addSecs(-std::chrono::duration_cast<std::chrono::seconds>(OrphanGrace).count());
    const QDir folder(places.folder + QStringLiteral("movies"));
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        // The hash is the name up to its first dot. A file counts as named only when its name is
        // exactly that hash plus ".swf" and the hash is in use, so any other file, hidden ones
        // included, also goes once the grace is past.
        const QString hash = file.fileName().section('.', 0, 0);
        const bool named = file.fileName() == hash + QStringLiteral(".swf") && used.count(hash);
        if (!named && file.lastModified() < graceStart)
            QFile::remove(file.filePath());
    }
    transaction.commit();
}

QStringList checkMovies(sql::Connection &db, const Places &places)
{
    QStringList problems;
    for (const QString &hash : listedMovies(db)) {
        // Each listed movie is reopened and hashed in full, so a check reads every kept byte.
        QFile file(places.movieFile(hash));
        if (!file.open(QIODevice::ReadOnly))
            problems << QStringLiteral("missing file %1").arg(file.fileName());
        else if (sha256Of(file) != hash)
            problems << QStringLiteral("the content of %1 does not match its name").arg(file.fileName());
    }
    return problems;
}

swf::Movie readMovie(const Places &places, const QString &hash)
{
    QFile file(places.movieFile(hash));
    if (!file.open(QIODevice::ReadOnly)) {
        throw NotebookError(failure::Kind::ReadFailed, file.fileName(),
            "cannot read " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
    }
    try {
        return swf::Movie::parse(file.readAll());
    } catch (const swf::ParseError &error) {
        throw NotebookError(
            failure::Kind::Damaged, file.fileName(), file.fileName().toStdString() + ": " + error.what());
    }
}

} // namespace notebook
