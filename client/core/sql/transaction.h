// A write transaction that rolls back unless committed. It takes the write lock as it begins, so
// no other connection commits between what it reads and what it writes.
#pragma once

#include "client/core/sql/sqlite.h"

namespace sql {

class Transaction {
public:
    explicit Transaction(Connection &db)
        : m_db(db)
    {
        m_db.exec("BEGIN IMMEDIATE");
    }
    ~Transaction()
    {
        if (!m_committed) {
            try {
                m_db.exec("ROLLBACK");
            } catch (const DatabaseError &) {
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
    Connection &m_db;
    bool m_committed = false;
};

} // namespace sql
