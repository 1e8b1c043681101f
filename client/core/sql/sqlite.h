// A thin hold on SQLite: a connection and its statements that free themselves, and failures
// as exceptions that name what failed and the file. A file that is damaged or no database at all
// fails as DatabaseDamaged, so that its owner can rebuild it.
#pragma once

#include "common/failure.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;
struct fts5_api;

namespace sql {

// Its kind follows SQLite's result code: a full disk or a file that cannot be written is
// WriteFailed, one that cannot be opened or read ReadFailed, a damaged file Damaged.
class DatabaseError : public failure::Error {
public:
    DatabaseError(const std::string &what, int code, QString file = {})
        : DatabaseError(kindOf(code), what, code, std::move(file))
    {
    }
    int code() const { return m_code; }
    // Another connection held the lock longer than this one waits.
    bool busy() const;
    static failure::Kind kindOf(int code);

protected:
    DatabaseError(failure::Kind kind, const std::string &what, int code, QString file)
        : failure::Error(kind, std::move(file), what)
        , m_code(code)
    {
    }

private:
    int m_code;
};

class DatabaseDamaged : public DatabaseError {
public:
    DatabaseDamaged(const std::string &what, int code, QString file = {})
        : DatabaseError(failure::Kind::Damaged, what, code, std::move(file))
    {
    }
};

class Statement {
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement &operator=(Statement &&) = delete;

    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, const QString &text);
    Statement &bind(int index, std::string_view text); // UTF-8
    Statement &bindBlob(int index, const QByteArray &bytes); // null when empty
    Statement &bindZeroBlob(int index, std::int64_t size); // a blob of zeros to be written by Blob
    Statement &bindReal(int index, double value);
    Statement &bindNull(int index);
    // Steps once: true while it gives a row.
    bool step();
    // Runs a statement that gives no rows, then makes it ready to run again.
    void run();
    void reset();

    std::int64_t integer(int column) const;
    QString text(int column) const;
    std::string_view utf8(int column) const; // valid until the next step
    QByteArray blob(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

enum class OpenMode {
    Existing, // read and write a file that is there
    Create, // read and write, making the file when it is not there
    ReadOnly, // never write: no change, no checkpoint, no rollback of a journal left behind
};

class Connection {
public:
    // Opens the file. Throws DatabaseError when that fails.
    Connection(const QString &file, OpenMode mode);
    // Opens the file, creating it when create is set.
    Connection(const QString &file, bool create)
        : Connection(file, create ? OpenMode::Create : OpenMode::Existing)
    {
    }
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }
    void exec(const char *sql);
    Statement prepare(std::string_view sql) { return Statement(m_db, sql); }
    std::int64_t scalar(const char *sql);

private:
    sqlite3 *m_db = nullptr;
};

// A blob read or written in pieces, so that a large one never lies in memory whole. Throws
// DatabaseError when the row has no such blob or it cannot be read or written.
class Blob {
public:
    Blob(Connection &db, const char *table, const char *column, std::int64_t row, bool writable);
    ~Blob();
    Blob(const Blob &) = delete;
    Blob &operator=(const Blob &) = delete;

    std::int64_t size() const;
    void read(char *into, int length, std::int64_t offset);
    void write(const char *from, int length, std::int64_t offset);

private:
    sqlite3 *m_db;
    sqlite3_blob *m_blob = nullptr;
};

// The FTS5 engine of a connection, for registering tokenizers and functions. Throws
// DatabaseError when the connection has none.
fts5_api *fts5Of(sqlite3 *db);

// Throws the exception that fits a result code other than OK, ROW and DONE.
void check(sqlite3 *db, int code, std::string_view doing);

// The application id and schema version a file says it has; none when it is no database. A file
// without a write-ahead log is read as bytes (the header holds both), so that nothing at all is
// made beside it; one with a log through a read-only connection, which sees the log but neither
// checkpoints it nor rolls back a journal.
std::optional<std::pair<std::int64_t, int>> idAndVersionOf(const QString &file);

} // namespace sql
