#include "client/core/notebook/notebook.h"

#include "client/core/sql/sqlite.h"
#include "common/jobs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <variant>

namespace notebook {

namespace {

// "PMNB" and "PMNX": a notebook and a notebook's export, which holds its movies too.
constexpr std::int64_t NotebookId = 0x504D4E42;
constexpr std::int64_t ExportId = 0x504D4E58;
constexpr int SchemaVersion = 2;
constexpr int KeptCopies = 7;
constexpr qint64 Chunk = 1 << 20; // movies are copied, hashed and streamed a megabyte at a time
constexpr int BusyMilliseconds = 10000; // how long a change waits for another process's transaction
// A movie file no row names is left this long: an add or import in flight may have just copied it.
constexpr auto OrphanGrace = std::chrono::hours(24);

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

// How a file of each older version becomes one of the next: Upgrades[v - 1] takes version v to
// v + 1. A step, once released, is never changed: files of every version go through it. Each runs
// with the foreign keys off (a table is rebuilt under its old name, so its rows' references hold)
// inside the one transaction of the upgrade.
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
static_assert(std::size(Upgrades) == SchemaVersion - 1, "one upgrade step for each version before this one");

const QRegularExpression HashName(QStringLiteral("^[0-9a-f]{64}$"));

// A write transaction that rolls back unless committed. It takes the write lock as it begins, so
// no other connection commits between what it reads and what it writes.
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
    if (error) {
        throw NotebookError(failure::Kind::WriteFailed, to,
            "cannot move " + from.toStdString() + " to " + to.toStdString() + ": " + error.message());
    }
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
        throw NotebookError(failure::Kind::WriteFailed, path, "cannot make the folder " + path.toStdString());
}

QString shortText(const QString &text)
{
    QString line = text.simplified();
    return line.size() > 30 ? line.left(30) + QStringLiteral("…") : line;
}

Places normalized(Places places)
{
    if (!places.folder.endsWith('/'))
        places.folder += '/';
    return places;
}

// Changes wait for another process's transaction rather than fail at once.
void waitWhenBusy(sql::Connection &db)
{
    db.exec(("PRAGMA busy_timeout = " + std::to_string(BusyMilliseconds)).c_str());
}

// A consistent copy of the database, written under a temporary name of its own (two processes may
// make the day's copy at once) and renamed when whole.
void copyDatabase(sql::Connection &db, const QString &target)
{
    const QFileInfo info(target);
    const QString part = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part");
    try {
        db.prepare("VACUUM INTO ?1").bind(1, part).run();
    } catch (const sql::DatabaseError &) {
        QFile::remove(part);
        throw;
    }
    replaceFile(part, target);
}

} // namespace

// What is wrong with a file that is to be opened.
struct FileProblem {
    failure::Kind kind;
    QString detail;
};

namespace {

// The check a notebook database or an export file gets: none when whole, ours and of a version this
// client reads. version gets the file's schema version.
std::optional<FileProblem> checkDatabase(sql::Connection &db, std::int64_t applicationId, int &version)
{
    try {
        const std::int64_t id = db.scalar("PRAGMA application_id");
        version = int(db.scalar("PRAGMA user_version"));
        if (id != applicationId)
            return FileProblem {
                failure::Kind::NotOurs, QStringLiteral("application id %1, not %2").arg(id).arg(applicationId)};
        if (version > SchemaVersion) {
            return FileProblem {failure::Kind::NewerVersion,
                QStringLiteral("schema version %1; this client reads up to %2").arg(version).arg(SchemaVersion)};
        }
        if (version < 1)
            return FileProblem {failure::Kind::Damaged, QStringLiteral("schema version %1").arg(version)};
        sql::Statement integrity = db.prepare("PRAGMA integrity_check");
        if (!integrity.step() || integrity.utf8(0) != "ok")
            return FileProblem {failure::Kind::Damaged, QStringLiteral("integrity check: ") + integrity.text(0)};
        sql::Statement keys = db.prepare("PRAGMA foreign_key_check");
        if (keys.step()) {
            return FileProblem {failure::Kind::Damaged,
                QStringLiteral("foreign key check: %1 refers to rows not there").arg(keys.text(0))};
        }
    } catch (const sql::DatabaseError &error) {
        return FileProblem {failure::Kind::Damaged, QString::fromUtf8(error.what())};
    }
    return std::nullopt;
}

// The application id and schema version a file says it has; none when it is no database. A file
// without a write-ahead log is read as bytes (the header holds both), so that nothing at all is
// made beside it; one with a log through a read-only connection, which sees the log but neither
// checkpoints it nor rolls back a journal.
std::optional<std::pair<std::int64_t, int>> idAndVersionOf(const QString &file)
{
    if (QFileInfo(file + QStringLiteral("-wal")).size() == 0) {
        QFile database(file);
        if (!database.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray header = database.read(100);
        if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
            return std::nullopt;
        auto number = [&](int at) { return qFromBigEndian<quint32>(header.constData() + at); };
        return std::pair {std::int64_t(number(68)), int(qint32(number(60)))};
    }
    try {
        sql::Connection db(file, sql::OpenMode::ReadOnly);
        return std::pair {db.scalar("PRAGMA application_id"), int(db.scalar("PRAGMA user_version"))};
    } catch (const sql::DatabaseError &) {
        return std::nullopt;
    }
}

// A file a later version of the client wrote is refused before anything is written to it, and
// stays where it is.
void refuseNewer(const QString &file)
{
    // One that cannot be read so is for the check on opening to find out about.
    const std::optional<std::pair<std::int64_t, int>> found = idAndVersionOf(file);
    if (found && found->first == NotebookId && found->second > SchemaVersion) {
        throw NotebookError(failure::Kind::NewerVersion, file,
            "the notebook is of schema version " + std::to_string(found->second) + "; this client reads up to "
                + std::to_string(SchemaVersion));
    }
}

// Copies a file into the notebook's folder under its hash, a megabyte at a time, unless a whole
// copy is there already; such a copy is touched, so that clean-up's grace for files no row names
// counts from now. Returns the hash; counts, when given, gets what was copied.
QString keepMovie(const Places &places, const QString &file, PreparedItem *counts)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        throw NotebookError(failure::Kind::ReadFailed, file,
            "cannot read " + file.toStdString() + ": " + source.errorString().toStdString());
    }
    const QString hash = sha256Of(source);
    const QString kept = places.movieFile(hash);
    const QFileInfo keptInfo(kept);
    if (keptInfo.exists() && keptInfo.size() == source.size()) {
        std::error_code ignored; // a copy left untouched is only taken sooner: the add's check copies it again
        std::filesystem::last_write_time(kept.toStdString(), std::filesystem::file_time_type::clock::now(), ignored);
        return hash;
    }
    source.seek(0);
    QSaveFile copy(kept);
    auto cannotWrite = [&] {
        return NotebookError(failure::Kind::WriteFailed, kept,
            "cannot write " + kept.toStdString() + ": " + copy.errorString().toStdString());
    };
    if (!copy.open(QIODevice::WriteOnly))
        throw cannotWrite();
    QByteArray buffer;
    while (!(buffer = source.read(Chunk)).isEmpty()) {
        if (copy.write(buffer) != buffer.size())
            throw cannotWrite();
    }
    if (source.error() != QFileDevice::NoError) {
        throw NotebookError(failure::Kind::ReadFailed, file,
            "cannot read " + file.toStdString() + ": " + source.errorString().toStdString());
    }
    if (!copy.commit())
        throw cannotWrite();
    if (counts) {
        ++counts->moviesCopied;
        counts->bytesCopied += source.size();
    }
    return hash;
}

std::set<QString> usedMovies(sql::Connection &db)
{
    std::set<QString> used;
    sql::Statement pieces = db.prepare("SELECT DISTINCT movie FROM pieces");
    while (pieces.step())
        used.insert(pieces.text(0));
    return used;
}

// Clean-up of movie files. A movie file is deleted only inside a write transaction, which sees
// every committed row and during which no other connection commits, and only when no piece names
// it. The movies an item's removal (or a failed import) released go at once; any other file no
// row names, copied by an add or an import in flight in this or another process, or left by one
// that was killed, goes once it is a day old. An add's own transaction makes sure every movie it
// names is there and copies it again if clean-up took it (Notebook::add, importFrom): so a
// committed item always has its movies however the two processes interleave, and the day's grace
// only spares that second copy.
void removeReleasedMovies(sql::Connection &db, const Places &places, const std::set<QString> &released)
{
    if (released.empty())
        return;
    Transaction transaction(db);
    const std::set<QString> used = usedMovies(db);
    for (const QString &hash : released) {
        if (!used.count(hash))
            QFile::remove(places.movieFile(hash));
    }
    transaction.commit();
}

void removeOrphanMovies(sql::Connection &db, const Places &places)
{
    Transaction transaction(db);
    const std::set<QString> used = usedMovies(db);
    const QDateTime graceStart =
        QDateTime::currentDateTimeUtc().addSecs(-std::chrono::duration_cast<std::chrono::seconds>(OrphanGrace).count());
    const QDir folder(places.folder + QStringLiteral("movies"));
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString hash = file.fileName().section('.', 0, 0);
        const bool named = file.fileName() == hash + QStringLiteral(".swf") && used.count(hash);
        if (!named && file.lastModified() < graceStart)
            QFile::remove(file.filePath());
    }
    transaction.commit();
}

std::optional<std::int64_t> existingItem(sql::Connection &db, const Piece &first)
{
    sql::Statement find = db.prepare("SELECT item FROM pieces WHERE movie = ?1 AND frame = ?2 AND x = ?3 AND y = ?4 "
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

std::int64_t insertItem(sql::Connection &db, const Places &places, const Item &item)
{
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
    const std::int64_t id = db.scalar("SELECT last_insert_rowid()");

    sql::Statement movie = db.prepare("INSERT OR IGNORE INTO movies(hash, size) VALUES (?1, ?2)");
    sql::Statement piece = db.prepare("INSERT INTO pieces(item, answer, position, movie, frame, x, y, width, height, "
                                      "text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    for (const bool answer : {false, true}) {
        const std::vector<Piece> &pieces = answer ? item.answer : item.question;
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
    sql::Statement tag = db.prepare("INSERT OR IGNORE INTO tags(item, tag) VALUES (?1, ?2)");
    for (const QString &name : item.tags)
        tag.bind(1, id).bind(2, name).run();
    return id;
}

void writeTags(sql::Connection &db, std::int64_t id, const QStringList &tags)
{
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

// For callers that neither follow nor cancel: tests, tools and the GUI thread's own path.
jobs::Control unattended()
{
    return jobs::Control(std::make_shared<jobs::detail::JobState>(), {});
}

} // namespace

Places Places::ofInstallation(const core::Installation &installation)
{
    return {installation.notebookFile(), installation.notebookDir()};
}

QString Places::movieFile(const QString &hash) const
{
    return folder + (folder.endsWith('/') ? QString() : QStringLiteral("/")) + QStringLiteral("movies/") + hash
        + QStringLiteral(".swf");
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

Notebook::Notebook(Places places, QDateTime now)
    : m_places(normalized(std::move(places)))
{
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
        recoverFrom(nullptr);
    } else {
        refuseNewer(m_places.databaseFile);
        std::optional<FileProblem> problem;
        int version = 0;
        try {
            m_db = std::make_unique<sql::Connection>(m_places.databaseFile, sql::OpenMode::Existing);
            problem = checkDatabase(*m_db, NotebookId, version);
        } catch (const sql::DatabaseError &error) {
            problem = FileProblem {failure::Kind::Damaged, QString::fromUtf8(error.what())};
        }
        if (problem && problem->kind == failure::Kind::NewerVersion) // written by a later client meanwhile
            throw NotebookError(failure::Kind::NewerVersion, m_places.databaseFile, problem->detail.toStdString());
        if (problem)
            recoverFrom(&*problem);
    }
    waitWhenBusy(*m_db);
    // A killed process loses at most the transaction in flight with NORMAL in WAL mode; only a
    // power cut can lose the last few, and never leaves the file damaged.
    m_db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    if (const int version = int(m_db->scalar("PRAGMA user_version")); version < SchemaVersion)
        upgrade(version, now);
    m_db->exec("PRAGMA foreign_keys=ON");
    m_report.itemsKept = count();
    try {
        removeOrphanMovies(*m_db, m_places);
    } catch (const sql::DatabaseError &error) {
        // Another process holds the notebook longer than a change waits: the next opening cleans up.
        if (!error.busy())
            throw;
    }
    keepDailyCopy(now);
}

void Notebook::upgrade(int fromVersion, const QDateTime &now)
{
    // The file as it was, beside the daily copies under a name of its own, which neither the
    // pruning of daily copies nor recovery takes: it stays until the person removes it.
    const QString copy = m_places.folder
        + QStringLiteral("backups/before-upgrade-v%1-%2.db")
              .arg(fromVersion)
              .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (!QFile::exists(copy))
        copyDatabase(*m_db, copy);
    // Off outside the transaction (SQLite ignores it inside): a table rebuilt must not cascade.
    m_db->exec("PRAGMA foreign_keys=OFF");
    Transaction transaction(*m_db);
    // Another process may have upgraded the file since it was looked at.
    const int version = int(m_db->scalar("PRAGMA user_version"));
    if (version >= SchemaVersion)
        return;
    for (int step = version; step < SchemaVersion; ++step)
        m_db->exec(Upgrades[step - 1]);
    m_db->exec(("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
    if (m_db->prepare("PRAGMA foreign_key_check").step()) {
        throw NotebookError(failure::Kind::Damaged, m_places.databaseFile,
            "the upgrade from schema version " + std::to_string(version) + " left rows referring to rows not there");
    }
    transaction.commit();
    m_report.upgradedFrom = version;
    m_report.upgradeCopy = copy;
}

void Notebook::recoverFrom(const FileProblem *problem)
{
    m_db.reset();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (problem) {
        const QString asideFolder = m_places.folder + QStringLiteral("set-aside/");
        makeFolder(asideFolder);
        m_report.problem = problem->kind;
        m_report.problemDetail = problem->detail;
        m_report.setAside = asideFolder + QStringLiteral("notebook-%1.db").arg(stamp);
        for (const char *suffix : {"", "-wal", "-shm"}) {
            if (QFile::exists(m_places.databaseFile + QLatin1String(suffix)))
                replaceFile(m_places.databaseFile + QLatin1String(suffix), m_report.setAside + QLatin1String(suffix));
        }
    } else {
        m_report.problem = failure::Kind::ReadFailed;
        m_report.problemDetail = QStringLiteral("the file is missing");
    }

    // The newest copy that passes the check becomes the notebook; one of a later version does not.
    QDir backups(m_places.folder + QStringLiteral("backups"));
    const QStringList copies =
        backups.entryList({QStringLiteral("notebook-*.db")}, QDir::Files, QDir::Name | QDir::Reversed);
    const QString candidate = m_places.databaseFile + QStringLiteral(".restoring");
    for (const QString &name : copies) {
        removeDatabaseFiles(candidate);
        if (!QFile::copy(backups.filePath(name), candidate))
            continue;
        std::optional<FileProblem> copyProblem;
        try {
            sql::Connection db(candidate, sql::OpenMode::Existing);
            int version = 0;
            copyProblem = checkDatabase(db, NotebookId, version);
        } catch (const sql::DatabaseError &error) {
            copyProblem = FileProblem {failure::Kind::Damaged, QString::fromUtf8(error.what())};
        }
        if (copyProblem)
            continue;
        replaceFile(candidate, m_places.databaseFile);
        m_report.outcome = OpenReport::Outcome::Restored;
        m_report.restoredFrom = backups.filePath(name);
        break;
    }
    removeDatabaseFiles(candidate);

    m_db = std::make_unique<sql::Connection>(m_places.databaseFile, sql::OpenMode::Create);
    if (m_report.outcome != OpenReport::Outcome::Restored) {
        createSchema(*m_db);
        m_report.outcome = problem ? OpenReport::Outcome::StartedEmpty : OpenReport::Outcome::Created;
        if (!problem) {
            m_report.problem = failure::Kind::Other;
            m_report.problemDetail.clear();
        }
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
        sql::Connection old(salvage, sql::OpenMode::Existing);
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
    copyDatabase(*m_db, folder + name);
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

PreparedItem Notebook::storeMovies(const Places &places, const NewItem &newItem)
{
    if (newItem.question.empty())
        throw NotebookError(failure::Kind::Other, {}, "an item needs at least one piece of its question");
    const Places kept = normalized(places);
    PreparedItem prepared;
    Item &item = prepared.item;
    for (const bool answer : {false, true}) {
        for (const NewPiece &piece : answer ? newItem.answer : newItem.question) {
            const QString hash = keepMovie(kept, piece.movieFile, &prepared);
            prepared.sources.emplace(hash, piece.movieFile);
            (answer ? item.answer : item.question).push_back({hash, piece.frame, piece.box, piece.text});
        }
    }
    item.paper = newItem.paper;
    item.category = newItem.category;
    item.tags = newItem.tags;
    item.note = newItem.note;
    item.added = newItem.added;
    item.due = newItem.added;
    return prepared;
}

AddOutcome Notebook::add(const PreparedItem &prepared)
{
    const Item &item = prepared.item;
    if (item.question.empty())
        throw NotebookError(failure::Kind::Other, {}, "an item needs at least one piece of its question");
    AddOutcome outcome;
    outcome.moviesCopied = prepared.moviesCopied;
    outcome.bytesCopied = prepared.bytesCopied;
    std::optional<std::int64_t> existing;
    {
        Transaction transaction(*m_db);
        existing = existingItem(*m_db, item.question.front());
        if (!existing) {
            outcome.id = insertWithMovies(prepared, outcome);
            transaction.commit();
            return outcome;
        }
    }
    // Kept already: what was copied for it goes again, unless another item names it.
    std::set<QString> copied;
    for (const auto &[hash, source] : prepared.sources)
        copied.insert(hash);
    removeReleasedMovies(*m_db, m_places, copied);
    outcome.id = *existing;
    outcome.duplicate = true;
    return outcome;
}

std::int64_t Notebook::insertWithMovies(const PreparedItem &prepared, AddOutcome &outcome)
{
    const Item &item = prepared.item;
    // Clean-up in another process may have taken a movie copied for this item before this
    // transaction began; none can from now until it commits.
    for (const auto *pieces : {&item.question, &item.answer}) {
        for (const Piece &piece : *pieces) {
            if (QFileInfo::exists(movieFile(piece.movie)))
                continue;
            const auto source = prepared.sources.find(piece.movie);
            if (source == prepared.sources.end()) {
                throw NotebookError(failure::Kind::ReadFailed, movieFile(piece.movie),
                    "the movie " + piece.movie.toStdString() + " is not in the notebook");
            }
            PreparedItem copied;
            if (keepMovie(m_places, source->second, &copied) != piece.movie) {
                throw NotebookError(failure::Kind::ReadFailed, source->second,
                    source->second.toStdString() + " changed after it was copied");
            }
            outcome.moviesCopied += copied.moviesCopied;
            outcome.bytesCopied += copied.bytesCopied;
        }
    }
    return insertItem(*m_db, m_places, item);
}

AddOutcome Notebook::add(const NewItem &item)
{
    return add(storeMovies(m_places, item));
}

void Notebook::remove(std::int64_t id)
{
    std::set<QString> released;
    {
        Transaction transaction(*m_db);
        sql::Statement movies = m_db->prepare("SELECT DISTINCT movie FROM pieces WHERE item = ?1");
        movies.bind(1, id);
        while (movies.step())
            released.insert(movies.text(0));
        m_db->prepare("DELETE FROM items WHERE id = ?1").bind(1, id).run();
        m_db->exec("DELETE FROM movies WHERE hash NOT IN (SELECT movie FROM pieces)");
        transaction.commit();
    }
    removeReleasedMovies(*m_db, m_places, released);
}

void Notebook::setTags(std::int64_t id, const QStringList &tags)
{
    Transaction transaction(*m_db);
    writeTags(*m_db, id, tags);
    nextRevision(*m_db, id);
    transaction.commit();
}

void Notebook::setNote(std::int64_t id, const QString &note)
{
    Transaction transaction(*m_db);
    writeNote(*m_db, id, note);
    nextRevision(*m_db, id);
    transaction.commit();
}

void Notebook::setTagsAndNote(std::int64_t id, const QStringList &tags, const QString &note)
{
    Transaction transaction(*m_db);
    writeTags(*m_db, id, tags);
    writeNote(*m_db, id, note);
    nextRevision(*m_db, id);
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

// Files of version 1 have no revision: theirs is 1.
std::vector<Item> readItemsOf(sql::Connection &db, const Selection &selection, bool hasRevision = true)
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
    if (!current) {
        throw NotebookError(
            failure::Kind::Other, m_places.databaseFile, "the notebook holds no item " + std::to_string(id));
    }
    const Scheduled next = schedule(current->memory, rating, at);
    const bool lapse = rating == Rating::Again && current->memory.stability.has_value();
    m_db->prepare(
            "UPDATE items SET stability = ?2, difficulty = ?3, last_review = ?4, due = ?5, reviews = reviews + 1, "
            "lapses = lapses + ?6, revision = revision + 1 WHERE id = ?1")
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
    int version = 0;
    if (const std::optional<FileProblem> problem = checkDatabase(*m_db, NotebookId, version))
        problems << problem->detail;
    sql::Statement movies = m_db->prepare("SELECT hash FROM movies");
    while (movies.step()) {
        const QString hash = movies.text(0);
        QFile file(movieFile(hash));
        if (!file.open(QIODevice::ReadOnly))
            problems << QStringLiteral("missing file %1").arg(file.fileName());
        else if (sha256Of(file) != hash)
            problems << QStringLiteral("the content of %1 does not match its name").arg(file.fileName());
    }
    return problems;
}

namespace {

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

} // namespace

void Notebook::exportTo(const Places &given, const QString &file, jobs::Control &control)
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
        Transaction transaction(out);
        out.exec("CREATE TABLE movie_data(hash TEXT PRIMARY KEY, bytes BLOB NOT NULL)");
        std::vector<QString> hashes;
        std::int64_t total = 0;
        sql::Statement movies = out.prepare("SELECT hash FROM movies ORDER BY hash");
        while (movies.step()) {
            hashes.push_back(movies.text(0));
            total += QFileInfo(places.movieFile(hashes.back())).size();
        }
        sql::Statement insert = out.prepare("INSERT INTO movie_data(hash, bytes) VALUES (?1, ?2)");
        std::int64_t done = 0;
        QByteArray buffer;
        for (const QString &hash : hashes) {
            QFile movie(places.movieFile(hash));
            if (!movie.open(QIODevice::ReadOnly)) {
                throw NotebookError(failure::Kind::ReadFailed, movie.fileName(),
                    "cannot read " + movie.fileName().toStdString() + ": " + movie.errorString().toStdString());
            }
            insert.bind(1, hash).bindZeroBlob(2, movie.size()).run();
            if (movie.size() == 0)
                continue;
            sql::Blob blob(out, "movie_data", "bytes", out.scalar("SELECT last_insert_rowid()"), true);
            QCryptographicHash content(QCryptographicHash::Sha256);
            for (std::int64_t at = 0; at < blob.size(); at += buffer.size()) {
                control.throwIfCancelled();
                buffer = movie.read(std::min<std::int64_t>(Chunk, blob.size() - at));
                if (buffer.isEmpty())
                    throw NotebookError(failure::Kind::ReadFailed, movie.fileName(), "cut short while read");
                content.addData(buffer);
                blob.write(buffer.constData(), int(buffer.size()), at);
                done += buffer.size();
                control.progress({done, total, {}});
            }
            if (QString::fromLatin1(content.result().toHex()) != hash) {
                throw NotebookError(failure::Kind::Damaged, movie.fileName(),
                    movie.fileName().toStdString() + " does not match its name");
            }
        }
        out.exec(("PRAGMA application_id = " + std::to_string(ExportId)).c_str());
        control.throwIfCancelled();
        transaction.commit();
    }
    replaceFile(part.file, file);
    part.kept = true;
}

void Notebook::exportTo(const Places &places, const QString &file)
{
    jobs::Control control = unattended();
    exportTo(places, file, control);
}

namespace {

struct ExportMovie {
    std::int64_t row = 0;
    QString hash;
    std::int64_t size = 0;
};

struct LoggedReview {
    std::int64_t at;
    std::int64_t rating, interval;
    double stability, difficulty;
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
        if (const std::optional<FileProblem> problem = checkDatabase(in, ExportId, version))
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
        content.items = readItemsOf(in, Selection {{}, {}, QStringLiteral("id")}, version >= 2);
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
        sql::Statement rows =
            in.prepare("SELECT item, at, rating, interval, stability, difficulty FROM reviews ORDER BY rowid");
        while (rows.step()) {
            content.logs[rows.integer(0)].push_back(
                {rows.integer(1), rows.integer(2), rows.integer(3), rows.real(4), rows.real(5)});
        }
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
                buffer.resize(qsizetype(std::min<std::int64_t>(Chunk, blob.size() - at)));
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

} // namespace

ImportOutcome Notebook::importFrom(const Places &given, const QString &file, jobs::Control &control)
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

    // The movies this import wrote: whatever of them no item names when it ends (refused,
    // cancelled, or every item there already) goes again.
    struct Written {
        sql::Connection &db;
        const Places &places;
        std::set<QString> hashes;
        ~Written()
        {
            try {
                removeReleasedMovies(db, places, hashes);
            } catch (const std::exception &) {
                // Left to the clean-up on opening, which takes files no row names after a day.
            }
        }
    } written {db, places, {}};
    std::int64_t done = 0;
    for (const ExportMovie &movie : content.movies) {
        if (streamMovie(*in, movie, file, places, control, done, content.bytes))
            written.hashes.insert(movie.hash);
    }

    ImportOutcome outcome;
    Transaction transaction(db);
    // Clean-up in another process may have taken a movie written above before this transaction
    // began; none can from now until it commits.
    for (const ExportMovie &movie : content.movies) {
        if (!QFileInfo::exists(places.movieFile(movie.hash))
            && streamMovie(*in, movie, file, places, control, done, content.bytes))
            written.hashes.insert(movie.hash);
    }
    sql::Statement log = db.prepare(
        "INSERT INTO reviews(item, at, rating, interval, stability, difficulty) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (const Item &item : content.items) {
        control.throwIfCancelled();
        if (existingItem(db, item.question.front())) {
            ++outcome.duplicates;
            continue;
        }
        const std::int64_t id = insertItem(db, places, item);
        const auto entries = content.logs.find(item.id);
        for (const LoggedReview &entry :
            entries == content.logs.end() ? std::vector<LoggedReview>() : entries->second) {
            log.bind(1, id)
                .bind(2, entry.at)
                .bind(3, entry.rating)
                .bind(4, entry.interval)
                .bindReal(5, entry.stability)
                .bindReal(6, entry.difficulty)
                .run();
        }
        ++outcome.added;
    }
    control.throwIfCancelled();
    transaction.commit();
    outcome.moviesCopied = int(written.hashes.size());
    return outcome;
}

ImportOutcome Notebook::importFrom(const Places &places, const QString &file)
{
    jobs::Control control = unattended();
    return importFrom(places, file, control);
}

std::vector<IndexedItem> indexedItems(const QString &databaseFile)
{
    if (!QFileInfo::exists(databaseFile))
        return {};
    sql::Connection db(databaseFile, sql::OpenMode::Existing);
    const bool hasRevision = db.scalar("PRAGMA user_version") >= 2;
    std::vector<IndexedItem> indexed;
    for (Item &item : readItemsOf(db, Selection {{}, {}, QStringLiteral("id")}, hasRevision)) {
        QStringList words {item.text()};
        words << item.tags << item.note;
        words.removeAll(QString());
        indexed.push_back({item.id, item.paper, item.category, words.join('\n')});
    }
    return indexed;
}

} // namespace notebook
