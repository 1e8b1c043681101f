// Keeping a SQLite store's file safe, whichever store it is: the file is given with the application
// id and schema version its store writes. Checks on opening, the refusal of a file a later version
// wrote, daily copies, setting a damaged file aside and restoring the newest good copy, and the
// upgrade of an older file after a copy of it is kept. What the notebook makes of them (its report)
// lies in notebook.cpp. Failures are NotebookError, with the kind and the file.
#pragma once

#include "common/failure.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sql {
class Connection;
}

namespace notebook {

// What a store's file is to be: the application id and the schema version this client writes.
struct StoreKind {
    std::int64_t applicationId = 0;
    int schemaVersion = 0;
};

// What is wrong with a file that is to be opened.
struct FileProblem {
    failure::Kind kind = failure::Kind::Other;
    QString detail;
};

// The check a database gets: none when whole, of the kind and of a version this client reads.
// version gets the file's schema version.
std::optional<FileProblem> checkDatabase(sql::Connection &db, const StoreKind &kind, int &version);
// The same for a file: a file that cannot be opened as a database is Damaged.
std::optional<FileProblem> checkDatabaseFile(const QString &file, const StoreKind &kind);

// Throws NotebookError (NewerVersion) for a file of the kind a later version of the client wrote,
// before anything is written to it; it stays where it is. One that cannot be read so is for the
// check on opening to find out about.
void refuseNewer(const QString &file, const StoreKind &kind);

// Changes wait for another process's transaction rather than fail at once.
void waitWhenBusy(sql::Connection &db);

void makeFolder(const QString &path);
// Renames over the target, as POSIX rename does: the target is the old file or the new, never neither.
void replaceFile(const QString &from, const QString &to);
// The database and whatever SQLite keeps beside it.
void removeDatabaseFiles(const QString &file);

// A consistent copy of the database, written under a temporary name of its own (two processes may
// make the day's copy at once) and renamed when whole.
void copyDatabase(sql::Connection &db, const QString &target);

// The day's copy, "PREFIX-YYYY-MM-DD.db" in folder (ending in "/"), made unless there is one; of
// those copies the newest `kept` stay.
void keepDailyCopy(sql::Connection &db, const QString &folder, const QString &prefix, const QDateTime &now, int kept);

// Moves the file with its write-ahead log into folder (ending in "/"), as "PREFIX-STAMP.db";
// returns where it now lies.
QString setAside(const QString &file, const QString &folder, const QString &prefix);

// Puts the newest of the daily copies in folder that passes the check in the file's place;
// returns the copy, or none when no copy passes (one of a later version never does).
std::optional<QString> restoreNewestCopy(
    const QString &file, const QString &folder, const QString &prefix, const StoreKind &kind);

// Takes the database from the version it has to kind.schemaVersion by steps (the step at v - 1
// takes version v to v + 1), all in one transaction, with the foreign keys off for tables rebuilt
// and checked before the commit. A copy of the file as it was is kept first at `copy`, unless one
// is there. Returns the version it was upgraded from; none when another process upgraded it
// meanwhile. Leaves the foreign keys off.
std::optional<int> upgradeDatabase(sql::Connection &db, const QString &file, const StoreKind &kind,
    const std::vector<const char *> &steps, const QString &copy);

} // namespace notebook
