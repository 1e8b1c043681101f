#include "client/core/notebook/exchange.h"

#include "client/core/notebook/durability.h"
#include "client/core/notebook/moviestore.h"
#include "client/core/notebook/store.h"
#include "client/core/sql/sqlite.h"
#include "client/core/sql/transaction.h"
#include "common/jobs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <memory>

namespace notebook {

namespace {

// "PMNX": a notebook's export, which holds its movies too.
constexpr std::int64_t ExportId = 0x504D4E58;
constexpr StoreKind Export {ExportId, SchemaVersion};

const QRegularExpression HashName(QStringLiteral("^[0-9a-f]{64}$"));

// A temporary file next to its target, removed unless kept.
struct PartFile {
    QString file;
    bool kept = false;
    ~PartFile()
    {
        if (!kept)
            removeDatabaseFiles(file);
    }
};

// Writes the movie into its blob of the export, hashing it on the way.
void writeMovieBlob(sql::Connection &out, const Places &places, const QString &hash, jobs::Control &control,
    std::int64_t &done, std::int64_t total)
{
    QFile movie(places.movieFile(hash));
    if (!movie.open(QIODevice::ReadOnly)) {
        throw NotebookError(failure::Kind::ReadFailed, movie.fileName(),
            "cannot read " + movie.fileName().toStdString() + ": " + movie.errorString().toStdString());
    }
    out.prepare("INSERT INTO movie_data(hash, bytes) VALUES (?1, ?2)")
        .bind(1, hash)
        .bindZeroBlob(2, movie.size())
        .run();
    if (movie.size() == 0)
        return;
    sql::Blob blob(out, "movie_data", "bytes", out.scalar("SELECT last_insert_rowid()"), true);
    QCryptographicHash content(QCryptographicHash::Sha256);
    QByteArray buffer;
    for (std::int64_t at = 0; at < blob.size(); at += buffer.size()) {
        control.throwIfCancelled();
        buffer = movie.read(std::min<std::int64_t>(MovieChunk, blob.size() - at));
        if (buffer.isEmpty())
            throw NotebookError(failure::Kind::ReadFailed, movie.fileName(), "cut short while read");
        content.addData(buffer);
        blob.write(buffer.constData(), int(buffer.size()), at);
        done += buffer.size();
        control.progress({done, total, {}});
    }
    if (QString::fromLatin1(content.result().toHex()) != hash) {
        throw NotebookError(
            failure::Kind::Damaged, movie.fileName(), movie.fileName().toStdString() + " does not match its name");
    }
}

struct ExportMovie {
    std::int64_t row = 0;
    QString hash;
    std::int64_t size = 0;
};

// What an export holds but the movies' bytes, checked: every piece's movie is there, named by a
// hash, so that no path comes from the file.
struct ExportContent {
    std::vector<Item> items;
    std::map<std::int64_t, std::vector<LoggedReview>> logs;
    std::vector<ExportMovie> movies;
    std::int64_t bytes = 0;
};

ExportContent readExport(sql::Connection &in, const QString &file)
{
    ExportContent content;
    try {
        int version = 0;
        if (const std::optional<FileProblem> problem = checkDatabase(in, Export, version))
            throw ImportRefused(problem->kind, file, problem->detail.toStdString());
        std::set<QString> hashes;
        sql::Statement movies = in.prepare("SELECT rowid, hash, length(bytes) FROM movie_data ORDER BY rowid");
        while (movies.step()) {
            ExportMovie movie {movies.integer(0), movies.text(1), movies.integer(2)};
            if (!HashName.match(movie.hash).hasMatch())
                throw ImportRefused(failure::Kind::Damaged, file, "a movie not named by its hash");
            content.bytes += movie.size;
            hashes.insert(movie.hash);
            content.movies.push_back(std::move(movie));
        }
        content.items = readItems(in, everyItem(), version >= 2);
        for (const Item &item : content.items) {
            if (item.question.empty())
                throw ImportRefused(failure::Kind::Damaged, file, "an item without a question");
            for (const auto *pieces : {&item.question, &item.answer}) {
                for (const Piece &piece : *pieces) {
                    if (!hashes.count(piece.movie))
                        throw ImportRefused(failure::Kind::Damaged, file, "a piece whose movie is not there");
                }
            }
        }
        content.logs = readReviewLogs(in);
    } catch (const sql::DatabaseError &error) {
        throw ImportRefused(failure::Kind::Damaged, file, error.what());
    }
    return content;
}

// Streams an export's movie into the notebook's folder, hashing it on the way, so that no more than
// a megabyte of it is in memory; when a whole copy is there already it is only hashed. Returns
// whether it wrote the file. Throws ImportRefused when the bytes do not match the name.
bool streamMovie(sql::Connection &in, const ExportMovie &movie, const QString &exportFile, const Places &places,
    jobs::Control &control, std::int64_t &done, std::int64_t total)
{
    const QString target = places.movieFile(movie.hash);
    const QFileInfo kept(target);
    std::optional<QSaveFile> out;
    if (!kept.exists() || kept.size() != movie.size) {
        out.emplace(target);
        if (!out->open(QIODevice::WriteOnly))
            throw NotebookError(failure::Kind::WriteFailed, target, "cannot write " + target.toStdString());
    }
    QCryptographicHash content(QCryptographicHash::Sha256);
    if (movie.size > 0) {
        try {
            sql::Blob blob(in, "movie_data", "bytes", movie.row, false);
            QByteArray buffer;
            for (std::int64_t at = 0; at < blob.size(); at += buffer.size()) {
                control.throwIfCancelled();
                buffer.resize(qsizetype(std::min<std::int64_t>(MovieChunk, blob.size() - at)));
                blob.read(buffer.data(), int(buffer.size()), at);
                content.addData(buffer);
                if (out && out->write(buffer) != buffer.size())
                    throw NotebookError(failure::Kind::WriteFailed, target, "cannot write " + target.toStdString());
                done += buffer.size();
                control.progress({done, total, {}});
            }
        } catch (const sql::DatabaseError &error) {
            throw ImportRefused(failure::Kind::Damaged, exportFile, error.what());
        }
    }
    if (QString::fromLatin1(content.result().toHex()) != movie.hash)
        throw ImportRefused(failure::Kind::Damaged, exportFile, "a movie does not match its name");
    if (out && !out->commit())
        throw NotebookError(failure::Kind::WriteFailed, target, "cannot write " + target.toStdString());
    return out.has_value();
}

// The movies an import wrote: whatever of them no item names when it ends (refused, cancelled, or
// every item there already) goes again.
struct WrittenMovies {
    sql::Connection &db;
    const Places &places;
    std::set<QString> hashes;
    ~WrittenMovies()
    {
        try {
            removeReleasedMovies(db, places, hashes);
        } catch (const std::exception &) {
            // Left to the clean-up on opening, which takes files no row names after a day.
        }
    }
};

} // namespace

void exportNotebook(const Places &given, const QString &file, jobs::Control &control)
{
    const Places places = normalized(given);
    sql::Connection db(places.databaseFile, sql::OpenMode::Existing);
    waitWhenBusy(db);
    PartFile part {file + QStringLiteral(".part")};
    removeDatabaseFiles(part.file);
    db.prepare("VACUUM INTO ?1").bind(1, part.file).run();
    {
        sql::Connection out(part.file, sql::OpenMode::Existing);
        out.exec("PRAGMA journal_mode=DELETE");
        sql::Transaction transaction(out);
        out.exec("CREATE TABLE movie_data(hash TEXT PRIMARY KEY, bytes BLOB NOT NULL)");
        std::vector<QString> hashes;
        std::int64_t total = 0;
        sql::Statement movies = out.prepare("SELECT hash FROM movies ORDER BY hash");
        while (movies.step()) {
            hashes.push_back(movies.text(0));
            total += QFileInfo(places.movieFile(hashes.back())).size();
        }
        std::int64_t done = 0;
        for (const QString &hash : hashes)
            writeMovieBlob(out, places, hash, control, done, total);
        out.exec(("PRAGMA application_id = " + std::to_string(ExportId)).c_str());
        control.throwIfCancelled();
        transaction.commit();
    }
    replaceFile(part.file, file);
    part.kept = true;
}

ImportOutcome importIntoNotebook(const Places &given, const QString &file, jobs::Control &control)
{
    const Places places = normalized(given);
    // Read-only: the person's file stays as it was, and nothing in it is run back or rewritten.
    std::unique_ptr<sql::Connection> in;
    try {
        in = std::make_unique<sql::Connection>(file, sql::OpenMode::ReadOnly);
    } catch (const sql::DatabaseError &error) {
        throw ImportRefused(failure::Kind::ReadFailed, file, error.what());
    }
    const ExportContent content = readExport(*in, file);

    sql::Connection db(places.databaseFile, sql::OpenMode::Existing);
    waitWhenBusy(db);
    db.exec("PRAGMA foreign_keys=ON");
    if (db.scalar("PRAGMA user_version") != SchemaVersion) // the client opened (and upgraded) it first
        throw NotebookError(failure::Kind::Other, places.databaseFile, "the notebook is not open in this version");

    WrittenMovies written {db, places, {}};
    std::int64_t done = 0;
    for (const ExportMovie &movie : content.movies) {
        if (streamMovie(*in, movie, file, places, control, done, content.bytes))
            written.hashes.insert(movie.hash);
    }

    ImportOutcome outcome;
    sql::Transaction transaction(db);
    // Clean-up in another process may have taken a movie written above before this transaction
    // began; none can from now until it commits.
    for (const ExportMovie &movie : content.movies) {
        if (!QFileInfo::exists(places.movieFile(movie.hash))
            && streamMovie(*in, movie, file, places, control, done, content.bytes))
            written.hashes.insert(movie.hash);
    }
    for (const Item &item : content.items) {
        control.throwIfCancelled();
        if (sameQuestionAs(db, item)) {
            ++outcome.duplicates;
            continue;
        }
        const std::int64_t id = insertItem(db, places, item);
        if (const auto log = content.logs.find(item.id); log != content.logs.end())
            appendReviewLog(db, id, log->second);
        ++outcome.added;
    }
    control.throwIfCancelled();
    transaction.commit();
    outcome.moviesCopied = int(written.hashes.size());
    return outcome;
}

} // namespace notebook
