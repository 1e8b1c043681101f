// The question notebook (错题本): questions taken out of papers, kept as pieces of their movies
// with their text and answers, scheduled for review. It is the user's own data and is never lost:
//
// - one SQLite file, every change one transaction, in WAL mode;
// - the movies its items need are copied into its own folder once, named by their content's
//   SHA-256 and shared between items, so that an item outlives its paper; a movie goes when its
//   last item goes;
// - the file is checked when it is opened, and copied once a day (the last seven copies kept);
// - a damaged or foreign file is moved aside, never deleted, and the newest good copy restored,
//   with a report of what was kept and what was lost;
// - a file of an older schema is upgraded in one transaction after a copy of it is kept; one of a
//   newer schema is refused (failure::Kind::NewerVersion) and left as it is.
//
// Threads. A Notebook object holds one connection and is used by one thread at a time: it may be
// made on a worker (opening checks the whole file) and then handed to the GUI thread, which alone
// uses it from then on. Changes from two objects, or two processes, on one file are serialized by
// SQLite. What touches no database is safe on any thread: Places and its movieFile(),
// Notebook::storeMovies, an Item by value, and the movie files themselves (swf parsing).
// exportTo and importFrom open connections of their own and run on a worker; after an import the
// GUI thread's NotebookState rereads (NotebookState::reload).
//
// Failures are failure::Error: NotebookError and ImportRefused with a kind and the file concerned,
// sql::DatabaseError for the database itself.
#pragma once

#include "client/core/installation.h"
#include "client/core/notebook/fsrs.h"
#include "common/failure.h"
#include "swf/movie.h"

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace jobs {
class Control;
}

namespace sql {
class Connection;
}

namespace notebook {

struct Places {
    QString databaseFile;
    QString folder; // ending in "/": movies/, backups/, set-aside/

    static Places ofInstallation(const core::Installation &installation);

    // The notebook's copy of a movie, named by its content's hash; touches no database.
    QString movieFile(const QString &hash) const;
};

// A piece of a page: the frame of a movie and a box on its stage.
struct Piece {
    QString movie; // the movie's content hash, naming its copy in the notebook
    int frame = 0; // 0-based
    QRect box; // stage twips
    QString text; // the page's text inside the box
};

// A piece as it is taken from a movie file that the notebook may not hold yet.
struct NewPiece {
    QString movieFile;
    int frame = 0;
    QRect box;
    QString text;
};

struct NewItem {
    std::vector<NewPiece> question; // at least one
    std::vector<NewPiece> answer;
    QString paper, category;
    QStringList tags;
    QString note;
    std::int64_t added = 0; // seconds since the epoch
};

struct Item {
    std::int64_t id = 0;
    std::vector<Piece> question, answer;
    QString paper, category;
    QStringList tags;
    QString note;
    std::int64_t added = 0;
    Memory memory;
    std::int64_t due = 0; // a new item is due when added
    int reviews = 0, lapses = 0;
    // Goes up with every change of the item. Ids are never reused, so (id, revision) names what an
    // item shows: a picture kept under it is never one of another item or an older state.
    std::int64_t revision = 1;

    QString text() const; // the question's pieces' text, piece after piece
};

struct ReviewEntry {
    std::int64_t at = 0;
    Rating rating = Rating::Good;
    int intervalDays = 0;
};

// The order items are read in.
enum class Order {
    Oldest, // first added first
    Newest, // last added first
    DueFirst, // the soonest due first
};

struct Filter {
    QString text; // in the question's text, the paper's name or the note; empty: any
    QString tag; // empty: any
    QString category; // the category starts so; empty: any
    std::optional<std::int64_t> dueAt; // only the items due at this time
    std::size_t limit = 0; // at most this many, the first in order; 0: all
    Order order = Order::Oldest;
};

// The reasons for getting a question wrong that are offered as tags.
const QStringList &reasonTags();

// What the paper index keeps of an item: its words, under the paper it comes from.
struct IndexedItem {
    std::int64_t id = 0;
    QString paper, category;
    QString text; // the question's text, its tags and its note
};

// How the opening went, for the person when something was not as it should be; the gui writes it
// in words.
struct OpenReport {
    enum class Outcome {
        Opened, // the file was whole
        Created, // there was none, and no copy
        Restored, // a copy replaced a damaged, foreign or missing file
        StartedEmpty, // the file was damaged or foreign and no good copy existed
    };
    Outcome outcome = Outcome::Opened;
    // What was wrong with the file set aside: Damaged (its check failed or it cannot be read as a
    // database) or NotOurs (another program's file); ReadFailed when it was missing.
    failure::Kind problem = failure::Kind::Other;
    QString problemDetail; // technical, in English
    QString setAside; // where the damaged or foreign file now lies
    QString restoredFrom; // the copy restored
    int itemsKept = 0; // the items the notebook holds now
    // Items the set-aside file still showed that the restored notebook lacks, as "paper: text";
    // empty when the file could not be read at all (lostUnknown).
    QStringList lost;
    bool lostUnknown = false;
    // The schema version the file had when it was upgraded, and the copy kept of it; 0 when it
    // was of this version.
    int upgradedFrom = 0;
    QString upgradeCopy;

    // Whether the person should hear of it: anything but a file opened or made as it should be.
    bool worthTelling() const { return outcome == Outcome::Restored || outcome == Outcome::StartedEmpty; }
};

// An item whose movies are in the notebook's folder already (Notebook::storeMovies), ready to be
// written in one short transaction. The pieces name their movies by hash; sources keeps the file
// each came from, to copy it again should it be gone by then.
struct PreparedItem {
    Item item;
    std::map<QString, QString> sources; // hash -> the file it was copied from
    int moviesCopied = 0;
    std::int64_t bytesCopied = 0;
};

struct AddOutcome {
    std::int64_t id = 0;
    bool duplicate = false; // an item of the same movie, frame and box was there already: id is it
    int moviesCopied = 0;
    std::int64_t bytesCopied = 0;
};

struct ImportOutcome {
    int added = 0;
    int duplicates = 0;
    int moviesCopied = 0;
};

// A file that is no notebook export (NotOurs), is damaged (Damaged), cannot be read (ReadFailed)
// or was written by a later version (NewerVersion); nothing was changed. file() is the export.
class ImportRefused : public failure::Error {
public:
    using failure::Error::Error;
};

class NotebookError : public failure::Error {
public:
    using failure::Error::Error;
};

struct FileProblem;

class Notebook {
public:
    // Opens the notebook, making it when there is none; `now` dates the daily copy. Throws
    // NotebookError: WriteFailed when the folder cannot be written, NewerVersion (the file left
    // untouched, not even checkpointed) when a later version of the client wrote it.
    explicit Notebook(Places places, QDateTime now = QDateTime::currentDateTime());
    ~Notebook();
    Notebook(const Notebook &) = delete;
    Notebook &operator=(const Notebook &) = delete;

    const OpenReport &openReport() const { return m_report; }

    const Places &places() const { return m_places; }

    // Hashes the item's movies and copies those the notebook lacks into its folder: the slow part
    // of adding, touching only files, safe on any thread. Throws NotebookError (ReadFailed,
    // WriteFailed) when a movie cannot be read or kept.
    static PreparedItem storeMovies(const Places &places, const NewItem &item);
    // Writes a prepared item in one transaction. An item whose first question piece has the same
    // movie, frame and box as one kept already is not added.
    AddOutcome add(const PreparedItem &item);
    // Both steps at once, on this thread.
    AddOutcome add(const NewItem &item);
    void remove(std::int64_t id);
    void setTags(std::int64_t id, const QStringList &tags);
    void setNote(std::int64_t id, const QString &note);
    void setTagsAndNote(std::int64_t id, const QStringList &tags, const QString &note);

    std::optional<Item> item(std::int64_t id);
    // The items the filter lets through, in its order.
    std::vector<Item> items(const Filter &filter = {});
    // Only their ids: what a view lists before it reads the items it shows.
    std::vector<std::int64_t> itemIds(const Filter &filter = {});
    // The categories and the tags the items have, sorted.
    QStringList categories();
    QStringList tags();
    int count();
    int dueCount(std::int64_t at);
    std::vector<ReviewEntry> reviewLog(std::int64_t id);

    // Rates the item at `at` (seconds since the epoch) and schedules its next review.
    Scheduled review(std::int64_t id, Rating rating, std::int64_t at);

    // The notebook's copy of a movie.
    QString movieFile(const QString &hash) const { return m_places.movieFile(hash); }

    // What is wrong: the database's own check, and movies missing or not matching their hash.
    QStringList check();

    // One file holding the items, their review logs and the movies they need, written movie by
    // movie to a temporary file that replaces `file` only when whole. For a worker: it opens a
    // connection of its own. Reports bytes done of total through control and stops, writing
    // nothing, when control is cancelled (jobs::Cancelled).
    static void exportTo(const Places &places, const QString &file, jobs::Control &control);
    // Merges an export in one transaction, reading and hashing it movie by movie. For a worker: it
    // opens a connection of its own. Throws ImportRefused for a damaged, foreign or newer file;
    // then, and when cancelled, the notebook and its folder are as they were.
    static ImportOutcome importFrom(const Places &places, const QString &file, jobs::Control &control);
    // The same on this thread, never cancelled: for tests and tools.
    static void exportTo(const Places &places, const QString &file);
    static ImportOutcome importFrom(const Places &places, const QString &file);

private:
    void open(const QDateTime &now);
    void keepDailyCopy(const QDateTime &now);
    // Sets the file aside (a problem) or finds it missing (null), and restores the newest good copy.
    void recoverFrom(const FileProblem *problem);
    void upgrade(int fromVersion, const QDateTime &now);
    // Inside the add's transaction: its movies made sure of, then its rows.
    std::int64_t insertWithMovies(const PreparedItem &prepared, AddOutcome &outcome);

    Places m_places;
    OpenReport m_report;
    std::unique_ptr<sql::Connection> m_db;
};

// A kept movie, parsed: what a card's picture is drawn from. Touches no database, so it runs on any
// thread. Throws NotebookError: ReadFailed when the file cannot be read, Damaged when it is no movie.
swf::Movie readMovie(const Places &places, const QString &hash);

// The items of a notebook file as the paper index keeps them, read without changing the file; none
// when there is no file. Throws sql::DatabaseError when it cannot be read.
std::vector<IndexedItem> indexedItems(const QString &databaseFile);

} // namespace notebook
