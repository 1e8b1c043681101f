/*
 * Keeps exam attempts and their answers in an SQLite file: one row per attempt and one per
 * question touched. AttemptStore opens the file when it is constructed. A missing or empty file is
 * created with the schema. An existing one is checked, and a damaged or foreign file is moved
 * aside with its -wal and -shm files and replaced by a new one, while a file of a newer schema
 * version is refused. Each write runs in its own transaction. Writes to answers, time, hand-in and
 * discard first require the attempt to be open, and remark requires it handed in. Reads rebuild
 * Attempt values with their answers, ordered by start time and then id.
 */
#include "client/core/exam/attempts.h"

#include "client/core/sql/sqlite.h"
#include "client/core/sql/transaction.h"
#include "common/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace exam {

namespace {

constexpr std::int64_t AttemptsId = 0x504D4558; // "PMEX"
constexpr int SchemaVersion = 1;
// How long SQLite waits on a database locked by another connection before a statement fails.
constexpr int BusyMilliseconds = 5000;

// At most one attempt is open: the unique index holds one row for every attempt not handed in.
const char *const Schema = R"(
CREATE TABLE attempts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    paper TEXT NOT NULL,
    subject TEXT NOT NULL,
    source TEXT NOT NULL DEFAULT '',
    started INTEGER NOT NULL,
    time_limit INTEGER NOT NULL,
    time_used INTEGER NOT NULL DEFAULT 0,
    handed_in INTEGER,
    score REAL NOT NULL DEFAULT 0,
    possible REAL NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX one_open_attempt ON attempts ((handed_in IS NULL)) WHERE handed_in IS NULL;
CREATE INDEX attempts_of_paper ON attempts (paper, started);
CREATE TABLE answers (
    attempt INTEGER NOT NULL REFERENCES attempts (id) ON DELETE CASCADE,
    number INTEGER NOT NULL,
    text TEXT NOT NULL DEFAULT '',
    flagged INTEGER NOT NULL DEFAULT 0,
    result TEXT,
    points REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (attempt, number)
);
)";

// read() takes the columns by position 0 to 9 in this order, so a column added here needs its
// index there. The trailing space lets a WHERE clause, or nothing, follow.
const char *const AttemptColumns =
    "SELECT id, paper, subject, started, time_limit, time_used, handed_in, score, possible, source FROM attempts ";

// The error for requests the store turns down, such as a second open attempt or a write to a
// handed-in one.
failure::Error refusal(const QString &file, const std::string &detail)
{
    return failure::Error(failure::Kind::Other, file, detail);
}

// Runs the writes in one transaction that takes the write lock at once, rolling back when they
// throw.
template <typename Writes> void inTransaction(sql::Connection &db, Writes writes)
{
    sql::Transaction transaction(db);
    writes();
    transaction.commit();
}

failure::Error newerVersion(const QString &file, int version)
{
    return failure::Error(failure::Kind::NewerVersion, file,
        "the exam attempts are of schema version " + std::to_string(version) + "; this client reads up to "
            + std::to_string(SchemaVersion));
}

void refuseNewer(const QString &file)
{
    // Reads the id and version without opening a connection, so a newer file is refused before it
    // could be judged damaged and set aside. An unreadable file or a foreign id passes here and is
    // judged by problemOf.
    const std::optional<std::pair<std::int64_t, int>> found = sql::idAndVersionOf(file);
    if (found && found->first == AttemptsId && found->second > SchemaVersion)
        throw newerVersion(file, found->second);
}

// What is wrong with an opened file; empty when it is whole and ours. A later client may have
// written it since it was looked at: that is refused, not set aside.
QString problemOf(sql::Connection &db, const QString &file)
{
    // The id is checked before the version, so a foreign file with a high user_version is set
    // aside rather than refused. For example, our id with version 2 throws, while version 0
    // returns "schema version 0".
    const std::int64_t id = db.scalar("PRAGMA application_id");
    const int version = int(db.scalar("PRAGMA user_version"));
    if (id != AttemptsId)
        return QStringLiteral("application id %1, not %2").arg(id).arg(AttemptsId);
    if (version > SchemaVersion)
        throw newerVersion(file, version);
    if (version < 1)
        return QStringLiteral("schema version %1").arg(version);
    // quick_check yields the single row "ok" for a sound file; otherwise its first row of findings
    // becomes the problem text.
    sql::Statement check = db.prepare("PRAGMA quick_check");
    if (!check.step() || check.utf8(0) != "ok")
        return QStringLiteral("quick check: ") + check.text(0);
    return {};
}

std::int64_t msOf(const QDateTime &time)
{
    return time.toMSecsSinceEpoch();
}

// Stored values are milliseconds since the epoch, and they are read back as UTC, so an instant
// does not depend on the local time zone.
QDateTime timeOf(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

QString attemptsFile(const core::Installation &installation)
{
    // The attempts file sits in the same folder as the notebook file.
    return QFileInfo(installation.notebookFile()).dir().filePath(QString::fromLatin1(kAttemptsFileName));
}

AttemptStore::AttemptStore(QString file)
    : m_file(std::move(file))
{
    open();
}

AttemptStore::~AttemptStore() = default;

void AttemptStore::open()
{
    const QFileInfo info(m_file);
    if (!QDir().mkpath(info.absolutePath()))
        throw failure::Error(failure::Kind::WriteFailed, info.absolutePath(), "cannot make the folder");
    // A zero-length file holds nothing to keep, so it is removed and created anew instead of being
    // checked and set aside.
    if (!info.exists() || info.size() == 0) {
        QFile::remove(m_file);
        create();
    } else {
        refuseNewer(m_file);
        QString problem;
        try {
            m_db = std::make_unique<sql::Connection>(m_file, sql::OpenMode::Existing);
            m_db->exec(("PRAGMA busy_timeout = " + std::to_string(BusyMilliseconds)).c_str());
            problem = problemOf(*m_db, m_file);
        } catch (const sql::DatabaseError &error) {
            // A database error while opening, setting the timeout or checking becomes the problem
            // text, which sends the file aside like any other damage.
            problem = QString::fromUtf8(error.what());
        }
        if (!problem.isEmpty()) {
            // The connection is closed before the file is moved, so it is not held open while set
            // aside.
            m_db.reset();
            // Moved with its log, never written over; throws when it cannot be moved.
            m_report.setAside = files::setAside(m_file, QDateTime::currentDateTime());
            m_report.problem = problem;
            // The log files follow the renamed file under the same suffix, so the set-aside copy
            // keeps any unmerged writes with it.
            for (const QLatin1String suffix : {QLatin1String("-wal"), QLatin1String("-shm")}) {
                if (QFile::exists(m_file + suffix))
                    QFile::rename(m_file + suffix, m_report.setAside + suffix);
            }
            create();
        }
    }
    // Set again here because the connection that create() makes has no timeout yet.
    m_db->exec(("PRAGMA busy_timeout = " + std::to_string(BusyMilliseconds)).c_str());
    // An answer is a few bytes and a person types a few a minute: syncing the log at every commit
    // costs nothing one would notice, and with FULL an answer stored survives a power cut too,
    // where NORMAL could lose the last ones.
    m_db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
}

void AttemptStore::create()
{
    m_db = std::make_unique<sql::Connection>(m_file, sql::OpenMode::Create);
    // The id and version are written in the same transaction as the tables, so a file that shows
    // our id and version also has the schema.
    inTransaction(*m_db, [&] {
        m_db->exec(Schema);
        m_db->exec(("PRAGMA application_id = " + std::to_string(AttemptsId)).c_str());
        m_db->exec(("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
    });
}

std::int64_t AttemptStore::start(
    const QString &paper, const QString &subject, std::int64_t timeLimitMs, const QDateTime &at, const QString &source)
{
    std::int64_t id = 0;
    inTransaction(*m_db, [&] {
        // Turns the one_open_attempt index's constraint failure into a readable refusal; the index
        // still guards against a second open row.
        if (m_db->scalar("SELECT count(*) FROM attempts WHERE handed_in IS NULL") > 0)
            throw refusal(m_file, "an attempt is open: hand it in or discard it first");
        m_db->prepare("INSERT INTO attempts (paper, subject, started, time_limit, source) VALUES (?, ?, ?, ?, ?)")
            .bind(1, paper)
            .bind(2, subject)
            .bind(3, msOf(at))
            .bind(4, timeLimitMs)
            .bind(5, source)
            .run();
        // Read inside the transaction on the same connection, so it is the AUTOINCREMENT id of the
        // row just inserted.
        id = m_db->scalar("SELECT last_insert_rowid()");
    });
    return id;
}

void AttemptStore::requireOpen(std::int64_t attempt) const
{
    // Runs inside the caller's transaction, so the check and the write that follows see the same
    // state. An unknown id and a handed-in attempt are both refusals.
    sql::Statement state = m_db->prepare("SELECT handed_in IS NULL FROM attempts WHERE id = ?");
    state.bind(1, attempt);
    if (!state.step())
        throw refusal(m_file, "no attempt " + std::to_string(attempt));
    if (state.integer(0) == 0)
        throw refusal(m_file, "attempt " + std::to_string(attempt) + " was handed in");
}

void AttemptStore::setAnswer(std::int64_t attempt, int number, const QString &text)
{
    inTransaction(*m_db, [&] {
        requireOpen(attempt);
        // The first write for a question makes its row with flagged 0, no result and 0 points.
        // Later writes change only the text, so a flag or a mark already stored is kept.
        m_db->prepare("INSERT INTO answers (attempt, number, text) VALUES (?, ?, ?) "
                      "ON CONFLICT (attempt, number) DO UPDATE SET text = excluded.text")
            .bind(1, attempt)
            .bind(2, number)
            .bind(3, text)
            .run();
    });
}

void AttemptStore::setFlagged(std::int64_t attempt, int number, bool flagged)
{
    inTransaction(*m_db, [&] {
        requireOpen(attempt);
        m_db->prepare("INSERT INTO answers (attempt, number, flagged) VALUES (?, ?, ?) "
                      "ON CONFLICT (attempt, number) DO UPDATE SET flagged = excluded.flagged")
            .bind(1, attempt)
            .bind(2, number)
            .bind(3, flagged ? 1 : 0)
            .run();
    });
}

void AttemptStore::setTimeUsed(std::int64_t attempt, std::int64_t timeUsedMs)
{
    inTransaction(*m_db, [&] {
        requireOpen(attempt);
        // Replaces the stored time rather than adding to it, so the caller passes the running
        // total.
        m_db->prepare("UPDATE attempts SET time_used = ? WHERE id = ?").bind(1, timeUsedMs).bind(2, attempt).run();
    });
}

void AttemptStore::handIn(std::int64_t attempt, const Marking &marking, const QDateTime &at)
{
    inTransaction(*m_db, [&] {
        // The marking and the hand-in stamp commit together. A second hand-in fails the open check
        // and changes nothing.
        requireOpen(attempt);
        writeMarking(attempt, marking);
        m_db->prepare("UPDATE attempts SET handed_in = ? WHERE id = ?").bind(1, msOf(at)).bind(2, attempt).run();
    });
}

void AttemptStore::remark(std::int64_t attempt, const Marking &marking)
{
    inTransaction(*m_db, [&] {
        // Only a handed-in attempt can be marked again. Its handed_in time stays as it was.
        sql::Statement state = m_db->prepare("SELECT handed_in IS NOT NULL FROM attempts WHERE id = ?");
        state.bind(1, attempt);
        if (!state.step() || state.integer(0) == 0)
            throw refusal(m_file, "attempt " + std::to_string(attempt) + " is not handed in");
        writeMarking(attempt, marking);
    });
}

void AttemptStore::writeMarking(std::int64_t attempt, const Marking &marking)
{
    // One statement serves every question. The conflict update leaves text and flagged alone, a
    // question never answered gets a row with empty text, and questions missing from the marking
    // keep their earlier result and points.
    sql::Statement result = m_db->prepare("INSERT INTO answers (attempt, number, result, points) VALUES (?, ?, ?, ?) "
                                          "ON CONFLICT (attempt, number) DO UPDATE SET result = excluded.result, "
                                          "points = excluded.points");
    for (const MarkedQuestion &question : marking.questions) {
        result.bind(1, attempt)
            .bind(2, question.number)
            .bind(3, resultName(question.result))
            .bindReal(4, question.points)
            .run();
    }
    // Score and possible are overwritten, not summed, so a remark replaces the earlier totals.
    m_db->prepare("UPDATE attempts SET score = ?, possible = ? WHERE id = ?")
        .bindReal(1, marking.score)
        .bindReal(2, marking.possible)
        .bind(3, attempt)
        .run();
}

void AttemptStore::discard(std::int64_t attempt)
{
    inTransaction(*m_db, [&] {
        requireOpen(attempt);
        m_db->prepare("DELETE FROM attempts WHERE id = ?").bind(1, attempt).run();
    });
}

std::vector<Attempt> AttemptStore::read(const char *where, const std::function<void(sql::Statement &)> &bind) const
{
    std::vector<Attempt> attempts;
    // Ties in start time are ordered by id, that is, by the order the attempts were created.
    sql::Statement rows = m_db->prepare(std::string(AttemptColumns) + where + " ORDER BY started, id");
    bind(rows);
    while (rows.step()) {
        Attempt attempt;
        attempt.id = rows.integer(0);
        attempt.paper = rows.text(1);
        attempt.subject = rows.text(2);
        attempt.startedAt = timeOf(rows.integer(3));
        attempt.timeLimitMs = rows.integer(4);
        attempt.timeUsedMs = rows.integer(5);
        // A NULL handed_in marks the open attempt; handedInAt then keeps its default value.
        attempt.handedIn = !rows.isNull(6);
        if (attempt.handedIn)
            attempt.handedInAt = timeOf(rows.integer(6));
        attempt.score = rows.real(7);
        attempt.possible = rows.real(8);
        attempt.source = rows.text(9);
        attempts.push_back(std::move(attempt));
    }
    sql::Statement answers =
        m_db->prepare("SELECT number, text, flagged, result, points FROM answers WHERE attempt = ? ORDER BY number");
    for (Attempt &attempt : attempts) {
        answers.bind(1, attempt.id);
        while (answers.step()) {
            // Answers are keyed by question number. A NULL result means the question has not been
            // marked, and the answer's result keeps its default.
            AnswerState &answer = attempt.answers[int(answers.integer(0))];
            answer.text = answers.text(1);
            answer.flagged = answers.integer(2) != 0;
            if (!answers.isNull(3))
                answer.result = resultNamed(answers.text(3));
            answer.points = answers.real(4);
        }
        answers.reset();
    }
    return attempts;
}

std::optional<Attempt> AttemptStore::openAttempt() const
{
    std::vector<Attempt> open = read("WHERE handed_in IS NULL", [](sql::Statement &) {});
    // The unique index allows at most one open row, so the front element is the only one.
    return open.empty() ? std::nullopt : std::optional(std::move(open.front()));
}

std::optional<Attempt> AttemptStore::attempt(std::int64_t id) const
{
    std::vector<Attempt> found = read("WHERE id = ?", [id](sql::Statement &rows) { rows.bind(1, id); });
    return found.empty() ? std::nullopt : std::optional(std::move(found.front()));
}

std::vector<Attempt> AttemptStore::history(const QString &paper) const
{
    // An empty paper name returns every attempt of every paper.
    if (paper.isEmpty())
        return read("", [](sql::Statement &) {});
    return read("WHERE paper = ?", [&paper](sql::Statement &rows) { rows.bind(1, paper); });
}

} // namespace exam
