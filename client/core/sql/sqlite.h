// A thin hold on SQLite: a connection and its statements that free themselves, and failures
// as exceptions that name what failed. A file that is damaged or no database at all fails as
// DatabaseDamaged, so that its owner can rebuild it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;
struct fts5_api;

namespace sql {

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string &what, int code)
        : std::runtime_error(what)
        , m_code(code)
    {
    }
    int code() const { return m_code; }

private:
    int m_code;
};

class DatabaseDamaged : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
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

class Connection {
public:
    // Opens the file, creating it when create is set. Throws DatabaseError when that fails.
    Connection(const QString &file, bool create);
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

// The FTS5 engine of a connection, for registering tokenizers and functions. Throws
// DatabaseError when the connection has none.
fts5_api *fts5Of(sqlite3 *db);

// Throws the exception that fits a result code other than OK, ROW and DONE.
void check(sqlite3 *db, int code, std::string_view doing);

} // namespace sql
