// The question notebook (错题本): questions taken out of papers, kept as pieces of their movies
// with their text and answers, scheduled for review. It is the user's own data and is never lost:
//
// - one SQLite file, every change one transaction, in WAL mode;
// - the movies its items need are copied into its own folder once, named by their content's
//   SHA-256 and shared between items, so that an item outlives its paper; a movie goes when its
//   last item goes;
// - the file is checked when it is opened, and copied once a day (the last seven copies kept);
// - a damaged or foreign file is moved aside, never deleted, and the newest good copy restored,
//   with a report of what was kept and what was lost.
//
// One object per thread; changes from two objects on one file are serialized by SQLite.
#pragma once

#include "client/core/installation.h"
#include "client/core/notebook/fsrs.h"

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace sql {
class Connection;
}

namespace notebook {

struct Places {
    QString databaseFile;
    QString folder; // ending in "/": movies/, backups/, set-aside/

    static Places ofInstallation(const core::Installation &installation);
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

// How the opening went, for the person when something was not as it should be.
struct OpenReport {
    enum class Outcome {
        Opened, // the file was whole
        Created, // there was none, and no copy
        Restored, // a copy replaced a damaged, foreign or missing file
        StartedEmpty, // the file was damaged or foreign and no good copy existed
    };
    Outcome outcome = Outcome::Opened;
    QString problem; // what was wrong with the file
    QString setAside; // where the damaged or foreign file now lies
    QString restoredFrom; // the copy restored
    int itemsKept = 0; // the items the notebook holds now
    // Items the set-aside file still showed that the restored notebook lacks, as "paper: text";
    // empty when the file could not be read at all (lostUnknown).
    QStringList lost;
    bool lostUnknown = false;

    // The report in words, for a person; empty when the file was opened as it was.
    QString message() const;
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

// A file that is no notebook export or is damaged; nothing was changed.
class ImportRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NotebookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Notebook {
public:
    // Opens the notebook, making it when there is none; `now` dates the daily copy. Throws
    // NotebookError when the folder cannot be written.
    explicit Notebook(Places places, QDateTime now = QDateTime::currentDateTime());
    ~Notebook();
    Notebook(const Notebook &) = delete;
    Notebook &operator=(const Notebook &) = delete;

    const OpenReport &openReport() const { return m_report; }

    // Adds the item in one transaction, copying the movies the notebook lacks first. An item whose
    // first question piece has the same movie, frame and box as one kept already is not added.
    AddOutcome add(const NewItem &item);
    void remove(std::int64_t id);
    void setTags(std::int64_t id, const QStringList &tags);
    void setNote(std::int64_t id, const QString &note);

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
    QString movieFile(const QString &hash) const;

    // What is wrong: the database's own check, and movies missing or not matching their hash.
    QStringList check();

    // One file holding the items, their review logs and the movies they need.
    void exportTo(const QString &file);
    // Merges an export; throws ImportRefused, changing nothing, for a damaged or foreign file.
    ImportOutcome importFrom(const QString &file);

private:
    void open(const QDateTime &now);
    void keepDailyCopy(const QDateTime &now);
    void recoverFrom(const QString &problem);
    void removeUnusedMovies();
    QString keepMovie(const QString &file, AddOutcome &outcome);
    std::optional<std::int64_t> existingItem(const Piece &first);
    std::int64_t insertItem(const Item &item);

    Places m_places;
    OpenReport m_report;
    std::unique_ptr<sql::Connection> m_db;
};

// The items of a notebook file as the paper index keeps them, read without changing the file; none
// when there is no file. Throws sql::DatabaseError when it cannot be read.
std::vector<IndexedItem> indexedItems(const QString &databaseFile);

// The check a notebook database or an export file gets: empty when whole and ours, else what is wrong.
QString checkDatabase(sql::Connection &db, std::int64_t applicationId);

} // namespace notebook
