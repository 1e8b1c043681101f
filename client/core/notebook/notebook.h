// The question notebook (错题本): questions taken out of papers, kept as pieces of their movies
// with their text and answers, scheduled for review. It is the user's own data and is never lost:
//
// - one SQLite file, every change one transaction, in WAL mode (store.h);
// - the movies its items need are copied into its own folder once, named by their content's
//   SHA-256 and shared between items, so that an item outlives its paper; a movie goes when its
//   last item goes (moviestore.h);
// - the file is checked when it is opened, and copied once a day (the last seven copies kept);
// - a damaged or foreign file is moved aside, never deleted, and the newest good copy restored,
//   with a report of what was kept and what was lost;
// - a file of an older schema is upgraded in one transaction after a copy of it is kept; one of a
//   newer schema is refused (failure::Kind::NewerVersion) and left as it is (durability.h);
// - an export file carries it elsewhere (exchange.h); the review schedule is fsrs.h, the rules
//   of lapses and of questions kept already policy.h.
//
// Notebook is the face callers use: it opens the file and holds its connection, and each of its
// operations is one transaction of the parts above.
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
// sql::DatabaseError for the database itself. The open report holds data only; the gui writes the
// words.
#pragma once

#include "client/core/notebook/exchange.h"
#include "client/core/notebook/fsrs.h"
#include "client/core/notebook/item.h"
#include "client/core/notebook/moviestore.h"
#include "common/failure.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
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

struct FileProblem;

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
    // Items the set-aside file still showed that the restored notebook lacks; empty when the file
    // could not be read at all (lostUnknown).
    std::vector<ItemSummary> lost;
    bool lostUnknown = false;
    // The schema version the file had when it was upgraded, and the copy kept of it; 0 when it
    // was of this version.
    int upgradedFrom = 0;
    QString upgradeCopy;

    // Whether the person should hear of it: anything but a file opened or made as it should be.
    bool worthTelling() const { return outcome == Outcome::Restored || outcome == Outcome::StartedEmpty; }
};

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
    // Writes a prepared item in one transaction. An item that is the same question as one kept
    // already (isSameQuestion) is not added.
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

    // One file holding the items, their review logs and the movies they need (exchange.h). For a
    // worker: it opens a connection of its own. Reports bytes done of total through control and
    // stops, writing nothing, when control is cancelled (jobs::Cancelled).
    static void exportTo(const Places &places, const QString &file, jobs::Control &control);
    // Merges an export in one transaction (exchange.h). For a worker: it opens a connection of its
    // own. Throws ImportRefused for a damaged, foreign or newer file; then, and when cancelled,
    // the notebook and its folder are as they were.
    static ImportOutcome importFrom(const Places &places, const QString &file, jobs::Control &control);
    // The same on this thread, never cancelled: for tests and tools.
    static void exportTo(const Places &places, const QString &file);
    static ImportOutcome importFrom(const Places &places, const QString &file);

private:
    void open(const QDateTime &now);
    // Sets the file aside (a problem) or finds it missing (null), and restores the newest good copy.
    void recoverFrom(const FileProblem *problem);
    // What the set-aside file still shows that the restored notebook lacks.
    void findLostItems();
    void upgrade(int fromVersion, const QDateTime &now);

    Places m_places;
    OpenReport m_report;
    std::unique_ptr<sql::Connection> m_db;
};

// The items of a notebook file as the paper index keeps them, read without changing the file; none
// when there is no file. Throws sql::DatabaseError when it cannot be read.
std::vector<IndexedItem> indexedItems(const QString &databaseFile);

} // namespace notebook
