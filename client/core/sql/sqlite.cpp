/*
 * Wraps SQLite's C interface: check turns any result code other than OK, ROW and DONE into a
 * DatabaseError, or a DatabaseDamaged for a damaged file, naming the connection's main file.
 * Statement, Connection and Blob own their handles and free them when destroyed, and their calls
 * go through check. idAndVersionOf reads a file's identity from its header bytes or through a
 * read-only connection.
 */
#include "client/core/sql/sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sqlite3.h>

namespace sql {

failure::Kind DatabaseError::kindOf(int code)
{
    // Extended read-error codes are tested first, since their low byte is SQLITE_IOERR, which
    // would otherwise make them WriteFailed.
    switch (code) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
        return failure::Kind::ReadFailed;
    default:
        break;
    }
    // The low byte is the primary code, so every extended form of SQLITE_CORRUPT, for instance,
    // ends up Damaged.
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return failure::Kind::Damaged;
    case SQLITE_CANTOPEN:
        return failure::Kind::ReadFailed;
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return failure::Kind::WriteFailed;
    default:
        return failure::Kind::Other;
    }
}

bool DatabaseError::busy() const
{
    return (m_code & 0xFF) == SQLITE_BUSY;
}

namespace {

QString fileOf(sqlite3 *db)
{
    const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
    return file ? QString::fromUtf8(file) : QString();
}

} // namespace

void check(sqlite3 *db, int code, std::string_view doing)
{
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return;
    // With a connection the message is its latest error text; without one, only the generic text
    // for the code.
    const std::string what = std::string(doing) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    if (DatabaseError::kindOf(code) == failure::Kind::Damaged)
        throw DatabaseDamaged(what, code, fileOf(db));
    throw DatabaseError(what, code, fileOf(db));
}

fts5_api *fts5Of(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    // Selecting fts5(?1) with a pointer bound under the type fts5_api_ptr makes FTS5 write its API
    // into api; any failure leaves api null.
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    // An engine older than version 2 is refused like a missing one, so callers never get null.
    if (!api || api->iVersion < 2)
        throw DatabaseError("this SQLite has no FTS5 full-text engine", SQLITE_ERROR);
    return api;
}

Statement::Statement(sqlite3 *db, std::string_view sql)
    : m_db(db)
{
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept long; a failure names the
    // SQL text.
    check(
        db, sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr), sql);
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db)
    , m_statement(other.m_statement)
{
    other.m_statement = nullptr;
}

Statement &Statement::bind(int index, std::int64_t value)
{
    check(m_db, sqlite3_bind_int64(m_statement, index, value), "bind");
    return *this;
}

Statement &Statement::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone when this returns.
    check(m_db, sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT), "bind");
    return *this;
}

Statement &Statement::bind(int index, std::string_view text)
{
    check(m_db, sqlite3_bind_text(m_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT), "bind");
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &bytes)
{
    // An empty array is bound as NULL rather than as a zero-length blob.
    const int code = bytes.isEmpty()
        ? sqlite3_bind_null(m_statement, index)
        : sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    check(m_db, code, "bind");
    return *this;
}

Statement &Statement::bindZeroBlob(int index, std::int64_t size)
{
    check(m_db, sqlite3_bind_zeroblob64(m_statement, index, sqlite3_uint64(size)), "bind");
    return *this;
}

Statement &Statement::bindReal(int index, double value)
{
    check(m_db, sqlite3_bind_double(m_statement, index, value), "bind");
    return *this;
}

Statement &Statement::bindNull(int index)
{
    check(m_db, sqlite3_bind_null(m_statement, index), "bind");
    return *this;
}

bool Statement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
        // The statement is reset before check throws, so it is not left mid-run; the error names
        // the statement's SQL.
        sqlite3_reset(m_statement);
        check(m_db, code, sqlite3_sql(m_statement));
    }
    return code == SQLITE_ROW;
}

void Statement::run()
{
    step();
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    // Bindings are cleared as well, so a parameter not bound again before the next step is NULL.
    sqlite3_clear_bindings(m_statement);
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString Statement::text(int column) const
{
    const std::string_view bytes = utf8(column);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

std::string_view Statement::utf8(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // A NULL column gives an empty view; the length is asked after the text, so it counts the
    // UTF-8 bytes.
    return bytes ? std::string_view(bytes, size_t(sqlite3_column_bytes(m_statement, column))) : std::string_view();
}

QByteArray Statement::blob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return bytes ? QByteArray(bytes, sqlite3_column_bytes(m_statement, column)) : QByteArray();
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

Connection::Connection(const QString &file, OpenMode mode)
{
    const int access = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY
        : mode == OpenMode::Create                ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                  : SQLITE_OPEN_READWRITE;
    // NOMUTEX leaves the connection without its own locking, so one connection must not be used
    // from two threads at once.
    const int code = sqlite3_open_v2(file.toUtf8().constData(), &m_db, access | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const std::string what = "cannot open " + file.toStdString() + ": " + sqlite3_errstr(code);
        // SQLite may hand back a handle even when opening fails; it is closed before throwing.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(what, code, file);
    }
    // Extended codes let kindOf tell a failed read from other I/O errors.
    sqlite3_extended_result_codes(m_db, 1);
}

Connection::~Connection()
{
    sqlite3_close_v2(m_db);
}

void Connection::exec(const char *sql)
{
    check(m_db, sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), sql);
}

std::int64_t Connection::scalar(const char *sql)
{
    Statement statement(m_db, sql);
    return statement.step() ? statement.integer(0) : 0;
}

Blob::Blob(Connection &db, const char *table, const char *column, std::int64_t row, bool writable)
    : m_db(db.handle())
{
    const int code = sqlite3_blob_open(m_db, "main", table, column, row, writable ? 1 : 0, &m_blob);
    if (code != SQLITE_OK) {
        // A failed open may still leave a handle, which is closed before check throws.
        sqlite3_blob_close(m_blob);
        m_blob = nullptr;
        check(m_db, code, std::string("blob of ") + table);
    }
}

Blob::~Blob()
{
    sqlite3_blob_close(m_blob);
}

std::int64_t Blob::size() const
{
    return sqlite3_blob_bytes(m_blob);
}

void Blob::read(char *into, int length, std::int64_t offset)
{
    check(m_db, sqlite3_blob_read(m_blob, into, length, int(offset)), "reading a blob");
}

void Blob::write(const char *from, int length, std::int64_t offset)
{
    check(m_db, sqlite3_blob_write(m_blob, from, length, int(offset)), "writing a blob");
}

std::optional<std::pair<std::int64_t, int>> idAndVersionOf(const QString &file)
{
    // With no log, or an empty one, the header alone is current, so the file is read without
    // SQLite and nothing is made beside it.
    if (QFileInfo(file + QStringLiteral("-wal")).size() == 0) {
        QFile database(file);
        if (!database.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray header = database.read(100);
        // Under 100 bytes or without the format string, the file is no database.
        if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
            return std::nullopt;
        auto number = [&](int at) { return qFromBigEndian<quint32>(header.constData() + at); };
        // In the SQLite header the application id is the big-endian word at offset 68 and the user
        // version the signed word at 60.
        return std::pair {std::int64_t(number(68)), int(qint32(number(60)))};
    }
    try {
        // A file with a log is read through a read-only connection that sees it; any failure, a
        // damaged file included, means no database.
        Connection db(file, OpenMode::ReadOnly);
        return std::pair {db.scalar("PRAGMA application_id"), int(db.scalar("PRAGMA user_version"))};
    } catch (const DatabaseError &) {
        return std::nullopt;
    }
}

} // namespace sql
