// The notebook's database: its schema and the steps that take an older file to it, and the reads,
// writes and filters of its rows. Each function works on the connection it is given, inside the
// caller's transaction when there is one; the policy it follows lies in policy.h.
#pragma once

#include "client/core/notebook/item.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace sql {
class Connection;
}

namespace notebook {

// "PMNB": a notebook.
inline constexpr std::int64_t NotebookId = 0x504D4E42;
// The schema version this client writes; see upgradeSteps for the rule of a change.
inline constexpr int SchemaVersion = 2;

// Makes the tables of an empty file and marks it as a notebook of this version.
void createSchema(sql::Connection &db);

// How a file of each older version becomes one of the next: the step at v - 1 takes version v to
// v + 1. A step, once released, is never changed: files of every version go through it.
const std::vector<const char *> &upgradeSteps();

using Value = std::variant<QString, std::int64_t>;

// The condition and order of the filter's rows, with the values its "?N" stand for.
struct Selection {
    QString where;
    std::vector<Value> values;
    QString order;
    std::size_t limit = 0;

    // "WHERE …" with the order and the limit: the rows chosen, for items and their pieces alike.
    std::string rows() const;
};

Selection selectionOf(const Filter &filter);
// Every item, in the order of their ids.
Selection everyItem();

std::optional<Item> readItem(sql::Connection &db, std::int64_t id);
// Files of version 1 have no revision: theirs is 1.
std::vector<Item> readItems(sql::Connection &db, const Selection &selection, bool hasRevision = true);
std::vector<std::int64_t> readItemIds(sql::Connection &db, const Selection &selection);
QStringList readCategories(sql::Connection &db);
QStringList readTags(sql::Connection &db);
int countItems(sql::Connection &db);
int countDue(sql::Connection &db, std::int64_t at);
std::vector<ReviewEntry> readReviewLog(sql::Connection &db, std::int64_t id);

// The item kept already that the item taken is the same question as (isSameQuestion).
std::optional<std::int64_t> sameQuestionAs(sql::Connection &db, const Item &taken);
// Writes the item, its pieces, their movies' rows and its tags; returns its id.
std::int64_t insertItem(sql::Connection &db, const Places &places, const Item &item);
// Deletes the item; returns the movies its pieces named.
std::set<QString> deleteItem(sql::Connection &db, std::int64_t id);
void writeTags(sql::Connection &db, std::int64_t id, const QStringList &tags);
void writeNote(sql::Connection &db, std::int64_t id, const QString &note);
void nextRevision(sql::Connection &db, std::int64_t id);

// A review as the log keeps it, with the memory it left.
struct LoggedReview {
    std::int64_t at = 0;
    std::int64_t rating = 0, interval = 0;
    double stability = 0, difficulty = 0;
};
// The item's memory and due time after a review, and its review log entry.
void writeReview(
    sql::Connection &db, std::int64_t id, const Scheduled &next, Rating rating, std::int64_t at, bool lapse);
// Every logged review, by item, in the order given.
std::map<std::int64_t, std::vector<LoggedReview>> readReviewLogs(sql::Connection &db);
void appendReviewLog(sql::Connection &db, std::int64_t id, const std::vector<LoggedReview> &log);

// The movies the pieces name, and those the movies table lists.
std::set<QString> usedMovies(sql::Connection &db);
QStringList listedMovies(sql::Connection &db);

// The items another file of the notebook shows that `current` lacks (by id and time added).
std::vector<ItemSummary> itemsMissingFrom(sql::Connection &other, sql::Connection &current);

} // namespace notebook
