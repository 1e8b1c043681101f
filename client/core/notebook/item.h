// What the notebook holds, as values: where it lies, its items and their pieces, what a view asks
// for, and the failure its parts throw. Nothing here touches a file or a database.
#pragma once

#include "client/core/installation.h"
#include "client/core/notebook/fsrs.h"
#include "common/failure.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace notebook {

struct Places {
    QString databaseFile;
    QString folder; // ending in "/": movies/, backups/, set-aside/

    static Places ofInstallation(const core::Installation &installation);

    // The notebook's copy of a movie, named by its content's hash; touches no database.
    QString movieFile(const QString &hash) const;
};

// The places with the folder ending in "/".
Places normalized(Places places);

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

// An item as a person recognises it in a list: its paper and its question's whole text.
struct ItemSummary {
    QString paper;
    QString text;

    friend bool operator==(const ItemSummary &, const ItemSummary &) = default;
};

// What the paper index keeps of an item: its words, under the paper it comes from.
struct IndexedItem {
    std::int64_t id = 0;
    QString paper, category;
    QString text; // the question's text, its tags and its note
};

// An item whose movies are in the notebook's folder already (storeMovies), ready to be written in
// one short transaction. The pieces name their movies by hash; sources keeps the file each came
// from, to copy it again should it be gone by then.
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

// A failure of the notebook's files, with its kind and the file concerned. The durability helpers
// throw it for whichever database they keep.
class NotebookError : public failure::Error {
public:
    using failure::Error::Error;
};

} // namespace notebook
