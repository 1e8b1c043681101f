/*
 * Keeps the notebook in an SQLite file: one items row per item, its question and answer pieces as
 * rows on movie frames, its tags, and a log of its reviews. createSchema makes a new file at
 * SchemaVersion, and upgradeSteps hands the caller the SQL that brings an older file up to it.
 * Reads go through a Selection: selectionOf turns a Filter into a WHERE clause with numbered
 * parameters. readItems then runs that same clause three times, for the items, their pieces and
 * their tags, and joins the rows by id. Writes change only the rows they name and leave
 * transactions to the caller, except createSchema.
 */
#include "client/core/notebook/store.h"

#include "client/core/notebook/policy.h"
#include "client/core/sql/sqlite.h"

#include <QFileInfo>

#include <iterator>

namespace notebook {

namespace {

// The layout of a file at SchemaVersion; its items table matches the items_2 that the last upgrade
// step builds, so a new file and an upgraded one agree.
const char *const Schema = R"(
CREATE TABLE movies(hash TEXT PRIMARY KEY, size INTEGER NOT NULL);
CREATE TABLE items(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    paper TEXT NOT NULL,
    category TEXT NOT NULL,
    text TEXT NOT NULL,
    note TEXT NOT NULL,
    added INTEGER NOT NULL,
    stability REAL,
    difficulty REAL NOT NULL DEFAULT 0,
    last_review INTEGER NOT NULL DEFAULT 0,
    due INTEGER NOT NULL,
    reviews INTEGER NOT NULL DEFAULT 0,
    lapses INTEGER NOT NULL DEFAULT 0,
    revision INTEGER NOT NULL DEFAULT 1);
CREATE INDEX items_due ON items(due);
CREATE TABLE pieces(
    item INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
    answer INTEGER NOT NULL,
    position INTEGER NOT NULL,
    movie TEXT NOT NULL REFERENCES movies(hash),
    frame INTEGER NOT NULL,
    x INTEGER NOT NULL, y INTEGER NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY(item, answer, position));
CREATE INDEX pieces_place ON pieces(movie, frame, x, y, width, height);
CREATE TABLE tags(
    item INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
    tag TEXT NOT NULL,
    PRIMARY KEY(item, tag));
CREATE TABLE reviews(
    item INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
    at INTEGER NOT NULL,
    rating INTEGER NOT NULL,
    interval INTEGER NOT NULL,
    stability REAL NOT NULL,
    difficulty REAL NOT NULL);
CREATE INDEX reviews_item ON reviews(item);
)";

// Each step runs with the foreign keys off (a table is rebuilt under its old name, so its rows'
// references hold) inside the one transaction of the upgrade.
const char *const Upgrades[] = {
    // 1 -> 2: ids never reused (AUTOINCREMENT, the ids kept) and a revision for each item.
    R"(
CREATE TABLE items_2(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    paper TEXT NOT NULL,
    category TEXT NOT NULL,
    text TEXT NOT NULL,
    note TEXT NOT NULL,
    added INTEGER NOT NULL,
    stability REAL,
    difficulty REAL NOT NULL DEFAULT 0,
    last_review INTEGER NOT NULL DEFAULT 0,
    due INTEGER NOT NULL,
    reviews INTEGER NOT NULL DEFAULT 0,
    lapses INTEGER NOT NULL DEFAULT 0,
    revision INTEGER NOT NULL DEFAULT 1);
INSERT INTO items_2(id, paper, category, text, note, added, stability, difficulty, last_review, due, reviews, lapses)
    SELECT id, paper, category, text, note, added, stability, difficulty, last_review, due, reviews, lapses FROM items;
DROP TABLE items;
ALTER TABLE items_2 RENAME TO items;
CREATE INDEX items_due ON items(due);
)",
};
// Raising SchemaVersion without adding a step here, or adding a step without raising it, stops the
// build.
static_assert(std::size(Upgrades) == SchemaVersion - 1, "one upgrade step for each version before this one");

// The value at index i binds to parameter ?i+1, which is why selectionOf numbers its placeholders
// by the size of values after each push. Each value is either text or a 64-bit integer.
void bindAll(sql::Statement &statement, const std::vector<Value> &values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (const auto *text = std::get_if<QString>(&values[i]))
            statement.bind(int(i) + 1, *text);
        else
            statement.bind(int(i) + 1, std::get<std::int64_t>(values[i]));
    }
}

// Escapes the backslash first, so the backslashes added for % and _ are not doubled again; the
// queries name backslash as the ESCAPE character. For example, 50%_a gives %50\%\_a% as a
// substring match, and with prefixOnly, 高考/数学 gives 高考/数学% as a prefix match.
QString likePattern(const QString &text, bool prefixOnly)
{
    QString escaped = text;
    escaped.replace('\\', QStringLiteral("\\\\"))
        .replace('%', QStringLiteral("\\%"))
        .replace('_', QStringLiteral("\\_"));
    return (prefixOnly ? QString() : QStringLiteral("%")) + escaped + '%';
}

// The first column of every row of query, as text, in the order the query returns them.
QStringList column(sql::Connection &db, const char *query)
{
    QStringList values;
    sql::Statement rows = db.prepare(query);
    while (rows.step())
        values << rows.text(0);
    return values;
}

// Four consecutive columns from firstColumn, read as x, y, width and height.
QRect boxAt(const sql::Statement &row, int firstColumn)
{
    return QRect(int(row.integer(firstColumn)), int(row.integer(firstColumn + 1)), int(row.integer(firstColumn + 2)),
        int(row.integer(firstColumn + 3)));
}

} // namespace

void createSchema(sql::Connection &db)
{
    db.exec("BEGIN");
    db.exec(Schema);
    db.exec(("PRAGMA application_id = " + std::to_string(NotebookId)).c_str());
    db.exec(("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
    db.exec("COMMIT");
}

// Built once from Upgrades; index v - 1 holds the step from version v.
const std::vector<const char *> &upgradeSteps()
{
    static const std::vector<const char *> steps(std::begin(Upgrades), std::end(Upgrades));
    return steps;
}

std::string Selection::rows() const
{
    // An empty where becomes 1, which matches every row, and a limit of 0 means no LIMIT. For
    // example, everyItem gives " WHERE 1 ORDER BY id".
    return (QStringLiteral(" WHERE ") + (where.isEmpty() ? QStringLiteral("1") : where) + QStringLiteral(" ORDER BY ")
        + order + (limit ? QStringLiteral(" LIMIT %1").arg(limit) : QString()))
        .toStdString();
}

Selection selectionOf(const Filter &filter)
{
    Selection selection;
    QStringList conditions;
    // Stores the value first and then rewrites the condition's single ? as ?N, where N is the new
    // count of values. With a text, a tag and a category set, the text takes ?1, the tag ?2 and
    // the category ?3.
    auto require = [&](const QString &condition, Value value) {
        selection.values.push_back(std::move(value));
        conditions << QString(condition).replace(
            QStringLiteral("?"), QStringLiteral("?%1").arg(selection.values.size()));
    };
    // One pattern is bound once and reused as ?1-style for all three columns, so it takes a single
    // parameter number.
    if (!filter.text.isEmpty()) {
        selection.values.push_back(likePattern(filter.text, false));
        const QString n = QString::number(selection.values.size());
        conditions << QStringLiteral(
            "(text LIKE ?%1 ESCAPE '\\' OR paper LIKE ?%1 ESCAPE '\\' OR note LIKE ?%1 ESCAPE '\\')")
                          .arg(n);
    }
    if (!filter.tag.isEmpty())
        require(QStringLiteral("id IN (SELECT item FROM tags WHERE tag = ?)"), filter.tag);
    // A category matches itself and every category under it, because the pattern is a prefix
    // match.
    if (!filter.category.isEmpty())
        require(QStringLiteral("category LIKE ? ESCAPE '\\'"), likePattern(filter.category, true));
    if (filter.dueAt)
        require(QStringLiteral("due <= ?"), *filter.dueAt);
    selection.where = conditions.join(QStringLiteral(" AND "));
    // Every order ends in id, so with a limit the three queries in readItems pick the same rows.
    switch (filter.order) {
    case Order::Oldest:
        selection.order = QStringLiteral("id");
        break;
    case Order::Newest:
        selection.order = QStringLiteral("id DESC");
        break;
    case Order::DueFirst:
        selection.order = QStringLiteral("due, id");
        break;
    }
    selection.limit = filter.limit;
    return selection;
}

Selection everyItem()
{
    return Selection {{}, {}, QStringLiteral("id")};
}

// at maps each item's id to its index in items, so pieces and tags can be attached as their rows
// come. A piece or tag whose item is not in at would make at.at throw; that cannot happen here
// because every query reuses rowsChosen with the same values. The items.text column is never read
// back, only the pieces it was built from.
std::vector<Item> readItems(sql::Connection &db, const Selection &selection, bool hasRevision)
{
    std::vector<Item> items;
    std::map<std::int64_t, std::size_t> at;
    // The pieces and tags are read for the same rows, chosen by the same condition.
    const std::string rowsChosen = selection.rows();
    const std::vector<Value> &values = selection.values;
    sql::Statement rows =
        db.prepare(std::string("SELECT id, paper, category, note, added, stability, difficulty, last_review, due, "
                               "reviews, lapses, ")
            + (hasRevision ? "revision" : "1") + " FROM items" + rowsChosen);
    bindAll(rows, values);
    while (rows.step()) {
        Item item;
        item.id = rows.integer(0);
        item.paper = rows.text(1);
        item.category = rows.text(2);
        item.note = rows.text(3);
        item.added = rows.integer(4);
        if (!rows.isNull(5))
            item.memory.stability = rows.real(5);
        item.memory.difficulty = rows.real(6);
        item.memory.lastReview = rows.integer(7);
        item.due = rows.integer(8);
        item.reviews = int(rows.integer(9));
        item.lapses = int(rows.integer(10));
        item.revision = rows.integer(11);
        at[item.id] = items.size();
        items.push_back(std::move(item));
    }
    // With no items there are no pieces or tags to read, so two queries are skipped.
    if (items.empty())
        return items;
    sql::Statement pieces = db.prepare("SELECT item, answer, movie, frame, x, y, width, height, text FROM pieces "
                                       "WHERE item IN (SELECT id FROM items"
        + rowsChosen + ") ORDER BY item, answer, position");
    bindAll(pieces, values);
    while (pieces.step()) {
        Item &item = items[at.at(pieces.integer(0))];
        (pieces.integer(1) ? item.answer : item.question)
            .push_back({pieces.text(2), int(pieces.integer(3)), boxAt(pieces, 4), pieces.text(8)});
    }
    sql::Statement tags =
        db.prepare("SELECT item, tag FROM tags WHERE item IN (SELECT id FROM items" + rowsChosen + ") ORDER BY rowid");
    bindAll(tags, values);
    while (tags.step())
        items[at.at(tags.integer(0))].tags << tags.text(1);
    return items;
}

std::optional<Item> readItem(sql::Connection &db, std::int64_t id)
{
    // Reads the revision column, so the file must be at the current version.
    std::vector<Item> found = readItems(db, Selection {QStringLiteral("id = ?1"), {id}, QStringLiteral("id")});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<std::int64_t> readItemIds(sql::Connection &db, const Selection &selection)
{
    sql::Statement rows = db.prepare("SELECT id FROM items" + selection.rows());
    bindAll(rows, selection.values);
    std::vector<std::int64_t> ids;
    while (rows.step())
        ids.push_back(rows.integer(0));
    return ids;
}

QStringList readCategories(sql::Connection &db)
{
    return column(db, "SELECT DISTINCT category FROM items WHERE category <> '' ORDER BY category");
}

QStringList readTags(sql::Connection &db)
{
    return column(db, "SELECT DISTINCT tag FROM tags ORDER BY tag");
}

int countItems(sql::Connection &db)
{
    return int(db.scalar("SELECT count(*) FROM items"));
}

int countDue(sql::Connection &db, std::int64_t at)
{
    sql::Statement due = db.prepare("SELECT count(*) FROM items WHERE due <= ?1");
    due.bind(1, at);
    // Yields 0 if the count query returns no row at all.
    return due.step() ? int(due.integer(0)) : 0;
}

std::vector<ReviewEntry> readReviewLog(sql::Connection &db, std::int64_t id)
{
    std::vector<ReviewEntry> log;
    // Ordered by rowid, which is the order the reviews were appended.
    sql::Statement rows = db.prepare("SELECT at, rating, interval FROM reviews WHERE item = ?1 ORDER BY rowid");
    rows.bind(1, id);
    while (rows.step())
        log.push_back({rows.integer(0), Rating(rows.integer(1)), int(rows.integer(2))});
    return log;
}

// taken must have at least one question piece. Only the first question piece of each stored item
// on the same movie and frame is a candidate. The first candidate, by item id, that isSameQuestion
// accepts is returned.
std::optional<std::int64_t> sameQuestionAs(sql::Connection &db, const Item &taken)
{
    // The first question pieces on the same frame of the same movie, for the rule to choose from.
    const Piece &first = taken.question.front();
    sql::Statement find = db.prepare("SELECT item, x, y, width, height FROM pieces "
                                     "WHERE movie = ?1 AND frame = ?2 AND answer = 0 AND position = 0 ORDER BY item");
    find.bind(1, first.movie).bind(2, std::int64_t(first.frame));
    while (find.step()) {
        // The candidate is passed with an empty text, so only its movie, frame and box go into the
        // comparison.
        if (isSameQuestion(taken, Piece {first.movie, first.frame, boxAt(find, 1), {}}))
            return find.integer(0);
    }
    return std::nullopt;
}

std::int64_t insertItem(sql::Connection &db, const Places &places, const Item &item)
{
    // revision is not written, so a new item starts at the column default of 1. AUTOINCREMENT
    // means an id is never given to a second item, even after a delete.
    sql::Statement insert = db.prepare("INSERT INTO items(paper, category, text, note, added, stability, "
                                       "difficulty, last_review, due, reviews, lapses) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    insert.bind(1, item.paper).bind(2, item.category).bind(3, item.text()).bind(4, item.note).bind(5, item.added);
    if (item.memory.stability)
        insert.bindReal(6, *item.memory.stability);
    else
        insert.bindNull(6);
    insert.bindReal(7, item.memory.difficulty)
        .bind(8, item.memory.lastReview)
        .bind(9, item.due)
        .bind(10, std::int64_t(item.reviews))
        .bind(11, std::int64_t(item.lapses));
    insert.run();
    // The id of the row just inserted on this connection, which links the pieces and tags to it.
    const std::int64_t id = db.scalar("SELECT last_insert_rowid()");

    // A movie already listed keeps the size first recorded for it. QFileInfo::size gives 0 for a
    // file that is not there.
    sql::Statement movie = db.prepare("INSERT OR IGNORE INTO movies(hash, size) VALUES (?1, ?2)");
    sql::Statement piece = db.prepare("INSERT INTO pieces(item, answer, position, movie, frame, x, y, width, height, "
                                      "text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    for (const bool answer : {false, true}) {
        const std::vector<Piece> &pieces = answer ? item.answer : item.question;
        // position is the index within the question or answer list, which together with item and
        // answer forms the pieces key.
        for (std::size_t position = 0; position < pieces.size(); ++position) {
            const Piece &p = pieces[position];
            movie.bind(1, p.movie).bind(2, std::int64_t(QFileInfo(places.movieFile(p.movie)).size())).run();
            piece.bind(1, id)
                .bind(2, std::int64_t(answer))
                .bind(3, std::int64_t(position))
                .bind(4, p.movie)
                .bind(5, std::int64_t(p.frame))
                .bind(6, std::int64_t(p.box.x()))
                .bind(7, std::int64_t(p.box.y()))
                .bind(8, std::int64_t(p.box.width()))
                .bind(9, std::int64_t(p.box.height()))
                .bind(10, p.text)
                .run();
        }
    }
    // A tag repeated in item.tags is written once, since (item, tag) is the key.
    sql::Statement tag = db.prepare("INSERT OR IGNORE INTO tags(item, tag) VALUES (?1, ?2)");
    for (const QString &name : item.tags)
        tag.bind(1, id).bind(2, name).run();
    return id;
}

// The movies are gathered before the delete, while the item's pieces still exist. The set holds
// every movie the item named, including any that other items still use. The cleanup then removes
// only movies rows that no piece names anymore.
std::set<QString> deleteItem(sql::Connection &db, std::int64_t id)
{
    std::set<QString> released;
    sql::Statement movies = db.prepare("SELECT DISTINCT movie FROM pieces WHERE item = ?1");
    movies.bind(1, id);
    while (movies.step())
        released.insert(movies.text(0));
    db.prepare("DELETE FROM items WHERE id = ?1").bind(1, id).run();
    db.exec("DELETE FROM movies WHERE hash NOT IN (SELECT movie FROM pieces)");
    return released;
}

void writeTags(sql::Connection &db, std::int64_t id, const QStringList &tags)
{
    // Replaces the item's tags as a whole. Duplicates in tags collapse into one row, and an empty
    // list leaves the item with no tags.
    db.prepare("DELETE FROM tags WHERE item = ?1").bind(1, id).run();
    sql::Statement tag = db.prepare("INSERT OR IGNORE INTO tags(item, tag) VALUES (?1, ?2)");
    for (const QString &name : tags)
        tag.bind(1, id).bind(2, name).run();
}

void writeNote(sql::Connection &db, std::int64_t id, const QString &note)
{
    db.prepare("UPDATE items SET note = ?2 WHERE id = ?1").bind(1, id).bind(2, note).run();
}

void nextRevision(sql::Connection &db, std::int64_t id)
{
    db.prepare("UPDATE items SET revision = revision + 1 WHERE id = ?1").bind(1, id).run();
}

void writeReview(
    sql::Connection &db, std::int64_t id, const Scheduled &next, Rating rating, std::int64_t at, bool lapse)
{
    // next.memory.stability must hold a value, because it is dereferenced here and in the log
    // entry. A lapse adds 1 to lapses; no lapse adds 0. The revision is raised along with the
    // review count.
    db.prepare("UPDATE items SET stability = ?2, difficulty = ?3, last_review = ?4, due = ?5, reviews = reviews + 1, "
               "lapses = lapses + ?6, revision = revision + 1 WHERE id = ?1")
        .bind(1, id)
        .bindReal(2, *next.memory.stability)
        .bindReal(3, next.memory.difficulty)
        .bind(4, at)
        .bind(5, next.due)
        .bind(6, std::int64_t(lapse))
        .run();
    // Logs the review with the new memory, so the log records the state that each review left
    // behind.
    appendReviewLog(db, id,
        {{at, std::int64_t(rating), std::int64_t(next.intervalDays), *next.memory.stability, next.memory.difficulty}});
}

std::map<std::int64_t, std::vector<LoggedReview>> readReviewLogs(sql::Connection &db)
{
    std::map<std::int64_t, std::vector<LoggedReview>> logs;
    sql::Statement rows =
        db.prepare("SELECT item, at, rating, interval, stability, difficulty FROM reviews ORDER BY rowid");
    while (rows.step()) {
        // Entries keep their rowid order within each item, which is the order appendReviewLog
        // inserted them.
        logs[rows.integer(0)].push_back(
            {rows.integer(1), rows.integer(2), rows.integer(3), rows.real(4), rows.real(5)});
    }
    return logs;
}

void appendReviewLog(sql::Connection &db, std::int64_t id, const std::vector<LoggedReview> &log)
{
    sql::Statement insert = db.prepare(
        "INSERT INTO reviews(item, at, rating, interval, stability, difficulty) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // Entries are inserted in the order given, which sets their rowid order for readReviewLogs and
    // readReviewLog.
    for (const LoggedReview &entry : log) {
        insert.bind(1, id)
            .bind(2, entry.at)
            .bind(3, entry.rating)
            .bind(4, entry.interval)
            .bindReal(5, entry.stability)
            .bindReal(6, entry.difficulty)
            .run();
    }
}

std::set<QString> usedMovies(sql::Connection &db)
{
    std::set<QString> used;
    sql::Statement pieces = db.prepare("SELECT DISTINCT movie FROM pieces");
    while (pieces.step())
        used.insert(pieces.text(0));
    return used;
}

QStringList listedMovies(sql::Connection &db)
{
    return column(db, "SELECT hash FROM movies");
}

// An item counts as kept only if current has a row with both the same id and the same added time.
// A row with the same id but a different added time is reported as missing.
std::vector<ItemSummary> itemsMissingFrom(sql::Connection &other, sql::Connection &current)
{
    std::vector<ItemSummary> missing;
    sql::Statement items = other.prepare("SELECT id, added, paper, text FROM items ORDER BY id");
    sql::Statement kept = current.prepare("SELECT 1 FROM items WHERE id = ?1 AND added = ?2");
    while (items.step()) {
        kept.bind(1, items.integer(0)).bind(2, items.integer(1));
        if (!kept.step())
            missing.push_back({items.text(2), items.text(3)});
        // Resets the lookup so it can be bound and stepped again for the next item.
        kept.reset();
    }
    return missing;
}

} // namespace notebook
