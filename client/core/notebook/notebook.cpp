#include "client/core/notebook/notebook.h"

#include "client/core/sql/sqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <map>
#include <variant>

namespace notebook {

namespace {

// "PMNB" and "PMNX": a notebook and a notebook's export, which holds its movies too.
constexpr std::int64_t NotebookId = 0x504D4E42;
constexpr std::int64_t ExportId = 0x504D4E58;
constexpr int SchemaVersion = 1;
constexpr int KeptCopies = 7;

const char *const Schema = R"(
CREATE TABLE movies(hash TEXT PRIMARY KEY, size INTEGER NOT NULL);
CREATE TABLE items(
    id INTEGER PRIMARY KEY,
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
    lapses INTEGER NOT NULL DEFAULT 0);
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

const QRegularExpression HashName(QStringLiteral("^[0-9a-f]{64}$"));

// A write transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(sql::Connection &db)
        : m_db(db)
    {
        m_db.exec("BEGIN IMMEDIATE");
    }
    ~Transaction()
    {
        if (!m_committed) {
            try {
                m_db.exec("ROLLBACK");
            } catch (const sql::DatabaseError &) {
                // SQLite has rolled back by itself after the failure that brought us here.
            }
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit()
    {
        m_db.exec("COMMIT");
        m_committed = true;
    }

private:
    sql::Connection &m_db;
    bool m_committed = false;
};

using Value = std::variant<QString, std::int64_t>;

void bindAll(sql::Statement &statement, const std::vector<Value> &values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (const auto *text = std::get_if<QString>(&values[i]))
            statement.bind(int(i) + 1, *text);
        else
            statement.bind(int(i) + 1, std::get<std::int64_t>(values[i]));
    }
}

QString sha256Of(QIODevice &device)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&device);
    return QString::fromLatin1(hash.result().toHex());
}

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString likePattern(const QString &text, bool prefixOnly)
{
    QString escaped = text;
    escaped.replace('\\', QStringLiteral("\\\\"))
        .replace('%', QStringLiteral("\\%"))
        .replace('_', QStringLiteral("\\_"));
    return (prefixOnly ? QString() : QStringLiteral("%")) + escaped + '%';
}

// Renames over the target, as POSIX rename does: the target is the old file or the new, never neither.
void replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(from.toStdString(), to.toStdString(), error);
    if (error)
        throw NotebookError("cannot move " + from.toStdString() + " to " + to.toStdString() + ": " + error.message());
}

void removeDatabaseFiles(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

void createSchema(sql::Connection &db)
{
    db.exec("BEGIN");
    db.exec(Schema);
    db.exec(("PRAGMA application_id = " + std::to_string(NotebookId)).c_str());
    db.exec(("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
    db.exec("COMMIT");
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw NotebookError("cannot make the folder " + path.toStdString());
}

QString shortText(const QString &text)
{
    QString line = text.simplified();
    return line.size() > 30 ? line.left(30) + QStringLiteral("…") : line;
}

} // namespace

Places Places::ofInstallation(const core::Installation &installation)
{
    return {installation.notebookFile(), installation.notebookDir()};
}

const QStringList &reasonTags()
{
    static const QStringList all = {QStringLiteral("概念不清"), QStringLiteral("计算失误"), QStringLiteral("审题不清"),
        QStringLiteral("粗心"), QStringLiteral("不会做")};
    return all;
}

QString Item::text() const
{
    QStringList parts;
    for (const Piece &piece : question)
        parts << piece.text;
    return parts.join('\n');
}

QString OpenReport::message() const
{
    switch (outcome) {
    case Outcome::Opened:
    case Outcome::Created:
        return {};
    case Outcome::Restored: {
        QString text = setAside.isEmpty()
            ? QStringLiteral("错题本文件不见了。")
            : QStringLiteral("错题本文件有问题（%1），已移到 %2 保留。").arg(problem, setAside);
        text +=
            QStringLiteral("已从备份 %1 恢复，保留了 %2 道题。").arg(QFileInfo(restoredFrom).fileName()).arg(itemsKept);
        if (lostUnknown)
            text += QStringLiteral("备份之后的改动已丢失。");
        else if (lost.isEmpty())
            text += QStringLiteral("没有丢失题目。");
        else
            text += QStringLiteral("丢失了 %1 道题：%2").arg(lost.size()).arg(lost.join(QStringLiteral("；")));
        return text;
    }
    case Outcome::StartedEmpty:
        return QStringLiteral("错题本文件有问题（%1），已移到 %2 保留。没有可用的备份，已新建一个空的错题本。")
            .arg(problem, setAside);
    }
    return {};
}

QString checkDatabase(sql::Connection &db, std::int64_t applicationId)
{
    try {
        if (db.scalar("PRAGMA application_id") != applicationId || db.scalar("PRAGMA user_version") != SchemaVersion)
            return QStringLiteral("文件类型不符");
        sql::Statement integrity = db.prepare("PRAGMA integrity_check");
        if (!integrity.step() || integrity.utf8(0) != "ok")
            return QStringLiteral("文件已损坏：") + integrity.text(0);
        sql::Statement keys = db.prepare("PRAGMA foreign_key_check");
        if (keys.step())
            return QStringLiteral("文件已损坏：%1 引用了不存在的行").arg(keys.text(0));
    } catch (const sql::DatabaseError &error) {
        return QStringLiteral("文件已损坏：") + QString::fromUtf8(error.what());
    }
    return {};
}

Notebook::Notebook(Places places, QDateTime now)
    : m_places(std::move(places))
{
    if (!m_places.folder.endsWith('/'))
        m_places.folder += '/';
    makeFolder(m_places.folder + QStringLiteral("movies"));
    makeFolder(m_places.folder + QStringLiteral("backups"));
    makeFolder(QFileInfo(m_places.databaseFile).absolutePath());
    open(now);
}

Notebook::~Notebook() = default;

void Notebook::open(const QDateTime &now)
{
    const QFileInfo file(m_places.databaseFile);
    if (!file.exists() || file.size() == 0) {
        QFile::remove(m_places.databaseFile);
        recoverFrom(QString());
    } else {
        QString problem;
        try {
            m_db = std::make_unique<sql::Connection>(m_places.databaseFile, false);
            problem = checkDatabase(*m_db, NotebookId);
        } catch (const sql::DatabaseError &error) {
            problem = QStringLiteral("无法打开：") + QString::fromUtf8(error.what());
        }
        if (!problem.isEmpty())
            recoverFrom(problem);
    }
    // A killed process loses at most the transaction in flight with NORMAL in WAL mode; only a
    // power cut can lose the last few, and never leaves the file damaged.
    m_db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON");
    m_report.itemsKept = count();
    removeUnusedMovies();
    keepDailyCopy(now);
}

void Notebook::recoverFrom(const QString &problem)
{
    m_db.reset();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (!problem.isEmpty()) {
        const QString asideFolder = m_places.folder + QStringLiteral("set-aside/");
        makeFolder(asideFolder);
        m_report.problem = problem;
        m_report.setAside = asideFolder + QStringLiteral("notebook-%1.db").arg(stamp);
        for (const char *suffix : {"", "-wal", "-shm"}) {
            if (QFile::exists(m_places.databaseFile + QLatin1String(suffix)))
                replaceFile(m_places.databaseFile + QLatin1String(suffix), m_report.setAside + QLatin1String(suffix));
        }
    } else {
        m_report.problem = QStringLiteral("文件不见了");
    }

    // The newest copy that passes the check becomes the notebook.
    QDir backups(m_places.folder + QStringLiteral("backups"));
    const QStringList copies =
        backups.entryList({QStringLiteral("notebook-*.db")}, QDir::Files, QDir::Name | QDir::Reversed);
    const QString candidate = m_places.databaseFile + QStringLiteral(".restoring");
    for (const QString &name : copies) {
        removeDatabaseFiles(candidate);
        if (!QFile::copy(backups.filePath(name), candidate))
            continue;
        QString copyProblem;
        try {
            sql::Connection db(candidate, false);
            copyProblem = checkDatabase(db, NotebookId);
        } catch (const sql::DatabaseError &error) {
            copyProblem = QString::fromUtf8(error.what());
        }
        if (!copyProblem.isEmpty())
            continue;
        replaceFile(candidate, m_places.databaseFile);
        m_report.outcome = OpenReport::Outcome::Restored;
        m_report.restoredFrom = backups.filePath(name);
        break;
    }
    removeDatabaseFiles(candidate);

    m_db = std::make_unique<sql::Connection>(m_places.databaseFile, true);
    if (m_report.outcome != OpenReport::Outcome::Restored) {
        createSchema(*m_db);
        m_report.outcome = problem.isEmpty() ? OpenReport::Outcome::Created : OpenReport::Outcome::StartedEmpty;
        if (problem.isEmpty())
            m_report.problem.clear();
        return;
    }
    if (m_report.setAside.isEmpty()) {
        m_report.lostUnknown = true;
        return;
    }

    // What the set-aside file still shows, read from a copy so that it stays as it was found.
    const QString salvage = m_places.databaseFile + QStringLiteral(".salvage");
    removeDatabaseFiles(salvage);
    try {
        for (const char *suffix : {"", "-wal"}) {
            if (QFile::exists(m_report.setAside + QLatin1String(suffix)))
                QFile::copy(m_report.setAside + QLatin1String(suffix), salvage + QLatin1String(suffix));
        }
        sql::Connection old(salvage, false);
        sql::Statement oldItems = old.prepare("SELECT id, added, paper, text FROM items ORDER BY id");
        sql::Statement kept = m_db->prepare("SELECT 1 FROM items WHERE id = ?1 AND added = ?2");
        while (oldItems.step()) {
            kept.bind(1, oldItems.integer(0)).bind(2, oldItems.integer(1));
            if (!kept.step())
                m_report.lost << oldItems.text(2) + QStringLiteral("：") + shortText(oldItems.text(3));
            kept.reset();
        }
    } catch (const sql::DatabaseError &) {
        m_report.lost.clear();
        m_report.lostUnknown = true;
    }
    removeDatabaseFiles(salvage);
}

void Notebook::keepDailyCopy(const QDateTime &now)
{
    const QString folder = m_places.folder + QStringLiteral("backups/");
    const QString name = QStringLiteral("notebook-%1.db").arg(now.date().toString(QStringLiteral("yyyy-MM-dd")));
    if (QFile::exists(folder + name))
        return;
    const QString part = folder + QStringLiteral(".") + name + QStringLiteral(".part");
    QFile::remove(part);
    m_db->prepare("VACUUM INTO ?1").bind(1, part).run();
    replaceFile(part, folder + name);
    QStringList copies = QDir(folder).entryList({QStringLiteral("notebook-*.db")}, QDir::Files, QDir::Name);
    while (copies.size() > KeptCopies)
        QFile::remove(folder + copies.takeFirst());
}

int Notebook::count()
{
    return int(m_db->scalar("SELECT count(*) FROM items"));
}

int Notebook::dueCount(std::int64_t at)
{
    sql::Statement due = m_db->prepare("SELECT count(*) FROM items WHERE due <= ?1");
    due.bind(1, at);
    return due.step() ? int(due.integer(0)) : 0;
}

QString Notebook::movieFile(const QString &hash) const
{
    return m_places.folder + QStringLiteral("movies/") + hash + QStringLiteral(".swf");
}

QString Notebook::keepMovie(const QString &file, AddOutcome &outcome)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        throw NotebookError("cannot read " + file.toStdString() + ": " + source.errorString().toStdString());
    const QString hash = sha256Of(source);
    const QString kept = movieFile(hash);
    if (QFileInfo(kept).size() == source.size())
        return hash;
    source.seek(0);
    QSaveFile copy(kept);
    if (!copy.open(QIODevice::WriteOnly))
        throw NotebookError("cannot write " + kept.toStdString() + ": " + copy.errorString().toStdString());
    const QByteArray bytes = source.readAll();
    if (copy.write(bytes) != bytes.size() || !copy.commit())
        throw NotebookError("cannot write " + kept.toStdString() + ": " + copy.errorString().toStdString());
    ++outcome.moviesCopied;
    outcome.bytesCopied += bytes.size();
    return hash;
}

std::optional<std::int64_t> Notebook::existingItem(const Piece &first)
{
    sql::Statement find = m_db->prepare("SELECT item FROM pieces WHERE movie = ?1 AND frame = ?2 AND x = ?3 AND y = ?4 "
                                        "AND width = ?5 AND height = ?6 AND answer = 0 AND position = 0");
    find.bind(1, first.movie)
        .bind(2, std::int64_t(first.frame))
        .bind(3, std::int64_t(first.box.x()))
        .bind(4, std::int64_t(first.box.y()))
        .bind(5, std::int64_t(first.box.width()))
        .bind(6, std::int64_t(first.box.height()));
    if (find.step())
        return find.integer(0);
    return std::nullopt;
}

std::int64_t Notebook::insertItem(const Item &item)
{
    sql::Statement insert = m_db->prepare("INSERT INTO items(paper, category, text, note, added, stability, "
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
    const std::int64_t id = m_db->scalar("SELECT last_insert_rowid()");

    sql::Statement movie = m_db->prepare("INSERT OR IGNORE INTO movies(hash, size) VALUES (?1, ?2)");
    sql::Statement piece =
        m_db->prepare("INSERT INTO pieces(item, answer, position, movie, frame, x, y, width, height, "
                      "text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    for (const bool answer : {false, true}) {
        const std::vector<Piece> &pieces = answer ? item.answer : item.question;
        for (std::size_t position = 0; position < pieces.size(); ++position) {
            const Piece &p = pieces[position];
            movie.bind(1, p.movie).bind(2, std::int64_t(QFileInfo(movieFile(p.movie)).size())).run();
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
    sql::Statement tag = m_db->prepare("INSERT OR IGNORE INTO tags(item, tag) VALUES (?1, ?2)");
    for (const QString &name : item.tags)
        tag.bind(1, id).bind(2, name).run();
    return id;
}

AddOutcome Notebook::add(const NewItem &newItem)
{
    if (newItem.question.empty())
        throw NotebookError("an item needs at least one piece of its question");
    AddOutcome outcome;
    Item item;
    for (const bool answer : {false, true}) {
        for (const NewPiece &piece : answer ? newItem.answer : newItem.question) {
            (answer ? item.answer : item.question)
                .push_back({keepMovie(piece.movieFile, outcome), piece.frame, piece.box, piece.text});
        }
    }
    if (const auto existing = existingItem(item.question.front())) {
        outcome.id = *existing;
        outcome.duplicate = true;
        return outcome;
    }
    item.paper = newItem.paper;
    item.category = newItem.category;
    item.tags = newItem.tags;
    item.note = newItem.note;
    item.added = newItem.added;
    item.due = newItem.added;
    Transaction transaction(*m_db);
    outcome.id = insertItem(item);
    transaction.commit();
    return outcome;
}

void Notebook::removeUnusedMovies()
{
    m_db->exec("DELETE FROM movies WHERE hash NOT IN (SELECT movie FROM pieces)");
    QStringList kept;
    sql::Statement movies = m_db->prepare("SELECT hash FROM movies");
    while (movies.step())
        kept << movies.text(0);
    QDir folder(m_places.folder + QStringLiteral("movies"));
    for (const QString &name : folder.entryList(QDir::Files)) {
        if (!kept.contains(QFileInfo(name).completeBaseName()))
            folder.remove(name);
    }
}

void Notebook::remove(std::int64_t id)
{
    {
        Transaction transaction(*m_db);
        m_db->prepare("DELETE FROM items WHERE id = ?1").bind(1, id).run();
        m_db->exec("DELETE FROM movies WHERE hash NOT IN (SELECT movie FROM pieces)");
        transaction.commit();
    }
    removeUnusedMovies();
}

void Notebook::setTags(std::int64_t id, const QStringList &tags)
{
    Transaction transaction(*m_db);
    m_db->prepare("DELETE FROM tags WHERE item = ?1").bind(1, id).run();
    sql::Statement tag = m_db->prepare("INSERT OR IGNORE INTO tags(item, tag) VALUES (?1, ?2)");
    for (const QString &name : tags)
        tag.bind(1, id).bind(2, name).run();
    transaction.commit();
}

void Notebook::setNote(std::int64_t id, const QString &note)
{
    Transaction transaction(*m_db);
    m_db->prepare("UPDATE items SET note = ?2 WHERE id = ?1").bind(1, id).bind(2, note).run();
    transaction.commit();
}

namespace {

// The condition and order of the filter's rows, with the values its "?N" stand for.
struct Selection {
    QString where;
    std::vector<Value> values;
    QString order;
    std::size_t limit = 0;

    // "WHERE …" with the order and the limit: the rows chosen, for items and their pieces alike.
    std::string rows() const
    {
        return (QStringLiteral(" WHERE ") + (where.isEmpty() ? QStringLiteral("1") : where)
            + QStringLiteral(" ORDER BY ") + order + (limit ? QStringLiteral(" LIMIT %1").arg(limit) : QString()))
            .toStdString();
    }
};

Selection selectionOf(const Filter &filter)
{
    Selection selection;
    QStringList conditions;
    auto require = [&](const QString &condition, Value value) {
        selection.values.push_back(std::move(value));
        conditions << QString(condition).replace(
            QStringLiteral("?"), QStringLiteral("?%1").arg(selection.values.size()));
    };
    if (!filter.text.isEmpty()) {
        selection.values.push_back(likePattern(filter.text, false));
        const QString n = QString::number(selection.values.size());
        conditions << QStringLiteral(
            "(text LIKE ?%1 ESCAPE '\\' OR paper LIKE ?%1 ESCAPE '\\' OR note LIKE ?%1 ESCAPE '\\')")
                          .arg(n);
    }
    if (!filter.tag.isEmpty())
        require(QStringLiteral("id IN (SELECT item FROM tags WHERE tag = ?)"), filter.tag);
    if (!filter.category.isEmpty())
        require(QStringLiteral("category LIKE ? ESCAPE '\\'"), likePattern(filter.category, true));
    if (filter.dueAt)
        require(QStringLiteral("due <= ?"), *filter.dueAt);
    selection.where = conditions.join(QStringLiteral(" AND "));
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

QStringList column(sql::Connection &db, const char *query)
{
    QStringList values;
    sql::Statement rows = db.prepare(query);
    while (rows.step())
        values << rows.text(0);
    return values;
}

std::vector<Item> readItemsOf(sql::Connection &db, const Selection &selection)
{
    std::vector<Item> items;
    std::map<std::int64_t, std::size_t> at;
    // The pieces and tags are read for the same rows, chosen by the same condition.
    const std::string rowsChosen = selection.rows();
    const std::vector<Value> &values = selection.values;
    sql::Statement rows =
        db.prepare("SELECT id, paper, category, note, added, stability, difficulty, last_review, due, "
                   "reviews, lapses FROM items"
            + rowsChosen);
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
        at[item.id] = items.size();
        items.push_back(std::move(item));
    }
    if (items.empty())
        return items;
    sql::Statement pieces = db.prepare("SELECT item, answer, movie, frame, x, y, width, height, text FROM pieces "
                                       "WHERE item IN (SELECT id FROM items"
        + rowsChosen + ") ORDER BY item, answer, position");
    bindAll(pieces, values);
    while (pieces.step()) {
        Item &item = items[at.at(pieces.integer(0))];
        (pieces.integer(1) ? item.answer : item.question)
            .push_back({pieces.text(2), int(pieces.integer(3)),
                QRect(int(pieces.integer(4)), int(pieces.integer(5)), int(pieces.integer(6)), int(pieces.integer(7))),
                pieces.text(8)});
    }
    sql::Statement tags =
        db.prepare("SELECT item, tag FROM tags WHERE item IN (SELECT id FROM items" + rowsChosen + ") ORDER BY rowid");
    bindAll(tags, values);
    while (tags.step())
        items[at.at(tags.integer(0))].tags << tags.text(1);
    return items;
}

} // namespace

std::optional<Item> Notebook::item(std::int64_t id)
{
    std::vector<Item> found = readItemsOf(*m_db, Selection {QStringLiteral("id = ?1"), {id}, QStringLiteral("id")});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<Item> Notebook::items(const Filter &filter)
{
    return readItemsOf(*m_db, selectionOf(filter));
}

std::vector<std::int64_t> Notebook::itemIds(const Filter &filter)
{
    const Selection selection = selectionOf(filter);
    sql::Statement rows = m_db->prepare("SELECT id FROM items" + selection.rows());
    bindAll(rows, selection.values);
    std::vector<std::int64_t> ids;
    while (rows.step())
        ids.push_back(rows.integer(0));
    return ids;
}

QStringList Notebook::categories()
{
    return column(*m_db, "SELECT DISTINCT category FROM items WHERE category <> '' ORDER BY category");
}

QStringList Notebook::tags()
{
    return column(*m_db, "SELECT DISTINCT tag FROM tags ORDER BY tag");
}

std::vector<ReviewEntry> Notebook::reviewLog(std::int64_t id)
{
    std::vector<ReviewEntry> log;
    sql::Statement rows = m_db->prepare("SELECT at, rating, interval FROM reviews WHERE item = ?1 ORDER BY rowid");
    rows.bind(1, id);
    while (rows.step())
        log.push_back({rows.integer(0), Rating(rows.integer(1)), int(rows.integer(2))});
    return log;
}

Scheduled Notebook::review(std::int64_t id, Rating rating, std::int64_t at)
{
    Transaction transaction(*m_db);
    const std::optional<Item> current = item(id);
    if (!current)
        throw NotebookError("the notebook holds no item " + std::to_string(id));
    const Scheduled next = schedule(current->memory, rating, at);
    const bool lapse = rating == Rating::Again && current->memory.stability.has_value();
    m_db->prepare(
            "UPDATE items SET stability = ?2, difficulty = ?3, last_review = ?4, due = ?5, reviews = reviews + 1, "
            "lapses = lapses + ?6 WHERE id = ?1")
        .bind(1, id)
        .bindReal(2, *next.memory.stability)
        .bindReal(3, next.memory.difficulty)
        .bind(4, at)
        .bind(5, next.due)
        .bind(6, std::int64_t(lapse))
        .run();
    m_db->prepare(
            "INSERT INTO reviews(item, at, rating, interval, stability, difficulty) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, id)
        .bind(2, at)
        .bind(3, std::int64_t(rating))
        .bind(4, std::int64_t(next.intervalDays))
        .bindReal(5, *next.memory.stability)
        .bindReal(6, next.memory.difficulty)
        .run();
    transaction.commit();
    return next;
}

QStringList Notebook::check()
{
    QStringList problems;
    if (const QString problem = checkDatabase(*m_db, NotebookId); !problem.isEmpty())
        problems << problem;
    sql::Statement movies = m_db->prepare("SELECT hash FROM movies");
    while (movies.step()) {
        const QString hash = movies.text(0);
        QFile file(movieFile(hash));
        if (!file.open(QIODevice::ReadOnly))
            problems << QStringLiteral("缺少文件 %1").arg(file.fileName());
        else if (sha256Of(file) != hash)
            problems << QStringLiteral("文件 %1 的内容与其名称不符").arg(file.fileName());
    }
    return problems;
}

void Notebook::exportTo(const QString &file)
{
    const QString part = file + QStringLiteral(".part");
    removeDatabaseFiles(part);
    m_db->prepare("VACUUM INTO ?1").bind(1, part).run();
    {
        sql::Connection out(part, false);
        Transaction transaction(out);
        out.exec("CREATE TABLE movie_data(hash TEXT PRIMARY KEY, bytes BLOB NOT NULL)");
        sql::Statement hashes = out.prepare("SELECT hash FROM movies");
        sql::Statement insert = out.prepare("INSERT INTO movie_data(hash, bytes) VALUES (?1, ?2)");
        while (hashes.step()) {
            QFile movie(movieFile(hashes.text(0)));
            if (!movie.open(QIODevice::ReadOnly))
                throw NotebookError("cannot read " + movie.fileName().toStdString());
            insert.bind(1, hashes.text(0)).bindBlob(2, movie.readAll()).run();
        }
        out.exec(("PRAGMA application_id = " + std::to_string(ExportId)).c_str());
        transaction.commit();
    }
    replaceFile(part, file);
}

ImportOutcome Notebook::importFrom(const QString &file)
{
    // Read from a copy: opening an SQLite file may write to it, and the person's file stays as it was.
    const QString copy = m_places.folder + QStringLiteral("import.part");
    removeDatabaseFiles(copy);
    if (!QFile::copy(file, copy))
        throw ImportRefused(QStringLiteral("无法读取 %1").arg(file).toStdString());
    struct RemoveCopy {
        QString file;
        ~RemoveCopy() { removeDatabaseFiles(file); }
    } removeCopy {copy};

    std::vector<Item> incoming;
    std::map<std::int64_t, std::vector<std::tuple<std::int64_t, int, int, double, double>>> logs;
    std::map<QString, QByteArray> movies;
    try {
        sql::Connection in(copy, false);
        if (const QString problem = checkDatabase(in, ExportId); !problem.isEmpty())
            throw ImportRefused(QStringLiteral("%1 不是错题本导出文件或已损坏（%2），未做任何改动。")
                                    .arg(QFileInfo(file).fileName(), problem)
                                    .toStdString());
        sql::Statement data = in.prepare("SELECT hash, bytes FROM movie_data");
        while (data.step()) {
            const QString hash = data.text(0);
            const QByteArray bytes = data.blob(1);
            if (!HashName.match(hash).hasMatch() || sha256Of(bytes) != hash)
                throw ImportRefused(QStringLiteral("%1 已损坏：其中的试卷文件与记录不符，未做任何改动。")
                                        .arg(QFileInfo(file).fileName())
                                        .toStdString());
            movies[hash] = bytes;
        }
        incoming = readItemsOf(in, Selection {{}, {}, QStringLiteral("id")});
        for (const Item &item : incoming) {
            for (const bool answer : {false, true}) {
                for (const Piece &piece : answer ? item.answer : item.question) {
                    if (!movies.count(piece.movie))
                        throw ImportRefused(QStringLiteral("%1 已损坏：缺少题目所需的试卷文件，未做任何改动。")
                                                .arg(QFileInfo(file).fileName())
                                                .toStdString());
                }
            }
            if (item.question.empty())
                throw ImportRefused(QStringLiteral("%1 已损坏：有题目没有内容，未做任何改动。")
                                        .arg(QFileInfo(file).fileName())
                                        .toStdString());
        }
        sql::Statement rows =
            in.prepare("SELECT item, at, rating, interval, stability, difficulty FROM reviews ORDER BY rowid");
        while (rows.step()) {
            logs[rows.integer(0)].emplace_back(
                rows.integer(1), int(rows.integer(2)), int(rows.integer(3)), rows.real(4), rows.real(5));
        }
    } catch (const sql::DatabaseError &error) {
        throw ImportRefused(QStringLiteral("%1 不是错题本导出文件或已损坏（%2），未做任何改动。")
                                .arg(QFileInfo(file).fileName(), QString::fromUtf8(error.what()))
                                .toStdString());
    }

    ImportOutcome outcome;
    // The movies go in first, named by their verified hash: the file names no path of its own.
    for (const auto &[hash, bytes] : movies) {
        if (QFileInfo(movieFile(hash)).size() == bytes.size())
            continue;
        QSaveFile out(movieFile(hash));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw NotebookError("cannot write " + movieFile(hash).toStdString());
        ++outcome.moviesCopied;
    }
    Transaction transaction(*m_db);
    sql::Statement log = m_db->prepare(
        "INSERT INTO reviews(item, at, rating, interval, stability, difficulty) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (const Item &item : incoming) {
        if (existingItem(item.question.front())) {
            ++outcome.duplicates;
            continue;
        }
        const std::int64_t id = insertItem(item);
        for (const auto &[at, rating, interval, stability, difficulty] : logs[item.id]) {
            log.bind(1, id)
                .bind(2, at)
                .bind(3, std::int64_t(rating))
                .bind(4, std::int64_t(interval))
                .bindReal(5, stability)
                .bindReal(6, difficulty)
                .run();
        }
        ++outcome.added;
    }
    transaction.commit();
    removeUnusedMovies();
    return outcome;
}

std::vector<IndexedItem> indexedItems(const QString &databaseFile)
{
    if (!QFileInfo::exists(databaseFile))
        return {};
    sql::Connection db(databaseFile, false);
    std::vector<IndexedItem> indexed;
    for (Item &item : readItemsOf(db, Selection {{}, {}, QStringLiteral("id")})) {
        QStringList words {item.text()};
        words << item.tags << item.note;
        words.removeAll(QString());
        indexed.push_back({item.id, item.paper, item.category, words.join('\n')});
    }
    return indexed;
}

} // namespace notebook
