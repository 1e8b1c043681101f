/*
 * Guards SQLite files for any store described by a StoreKind. checkDatabase and checkDatabaseFile
 * judge a file, and refuseNewer stops before anything is written to a later version's file.
 * copyDatabase, keepDailyCopy, setAside and restoreNewestCopy move whole files through
 * replaceFile, so each target is swapped in one rename. upgradeDatabase keeps a copy, then runs
 * the schema steps in one transaction and leaves the connection's foreign keys off.
 */
#include "client/core/notebook/durability.h"

#include "client/core/notebook/item.h"
#include "client/core/sql/sqlite.h"
#include "client/core/sql/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtEndian>

#include <filesystem>

namespace notebook {

namespace {

constexpr int BusyMilliseconds = 10000; // how long a change waits for another process's transaction

} // namespace

// The checks run from cheapest to costliest and the first failure is returned: wrong application
// id, newer schema, schema below 1, integrity, then foreign keys. version is set before the id is
// compared, so the caller has it even for a file that is not ours. Any DatabaseError on the way
// counts as Damaged.
std::optional<FileProblem> checkDatabase(sql::Connection &db, const StoreKind &kind, int &version)
{
    try {
        const std::int64_t id = db.scalar("PRAGMA application_id");
        version = int(db.scalar("PRAGMA user_version"));
        if (id != kind.applicationId) {
            return FileProblem {
                failure::Kind::NotOurs, QStringLiteral("application id %1, not %2").arg(id).arg(kind.applicationId)};
        }
        if (version > kind.schemaVersion) {
            return FileProblem {failure::Kind::NewerVersion,
                QStringLiteral("schema version %1; this client reads up to %2").arg(version).arg(kind.schemaVersion)};
        }
        if (version < 1)
            return FileProblem {failure::Kind::Damaged, QStringLiteral("schema version %1").arg(version)};
        sql::Statement integrity = db.prepare("PRAGMA integrity_check");
        // integrity_check gives the single row "ok" when the file is whole; otherwise its first
        // row describes a problem.
        if (!integrity.step() || integrity.utf8(0) != "ok")
            return FileProblem {failure::Kind::Damaged, QStringLiteral("integrity check: ") + integrity.text(0)};
        sql::Statement keys = db.prepare("PRAGMA foreign_key_check");
        // foreign_key_check yields one row per broken reference, with the table in its first
        // column, so any row at all means damage.
        if (keys.step()) {
            return FileProblem {failure::Kind::Damaged,
                QStringLiteral("foreign key check: %1 refers to rows not there").arg(keys.text(0))};
        }
    } catch (const sql::DatabaseError &error) {
        return FileProblem {failure::Kind::Damaged, QString::fromUtf8(error.what())};
    }
    return std::nullopt;
}

std::optional<FileProblem> checkDatabaseFile(const QString &file, const StoreKind &kind)
{
    try {
        sql::Connection db(file, sql::OpenMode::Existing);
        int version = 0;
        return checkDatabase(db, kind, version);
    } catch (const sql::DatabaseError &error) {
        return FileProblem {failure::Kind::Damaged, QString::fromUtf8(error.what())};
    }
}

void refuseNewer(const QString &file, const StoreKind &kind)
{
    const std::optional<std::pair<std::int64_t, int>> found = sql::idAndVersionOf(file);
    // Only a matching id with a higher version throws. A different id, an older version or no
    // answer returns quietly.
    if (found && found->first == kind.applicationId && found->second > kind.schemaVersion) {
        throw NotebookError(failure::Kind::NewerVersion, file,
            "the notebook is of schema version " + std::to_string(found->second) + "; this client reads up to "
                + std::to_string(kind.schemaVersion));
    }
}

void waitWhenBusy(sql::Connection &db)
{
    // busy_timeout makes SQLite retry a locked database for up to BusyMilliseconds before giving
    // up.
    db.exec(("PRAGMA busy_timeout = " + std::to_string(BusyMilliseconds)).c_str());
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw NotebookError(failure::Kind::WriteFailed, path, "cannot make the folder " + path.toStdString());
}

void replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    // The error_code overload reports failure in error instead of throwing, so it can be turned
    // into a NotebookError.
    std::filesystem::rename(from.toStdString(), to.toStdString(), error);
    if (error) {
        throw NotebookError(failure::Kind::WriteFailed, to,
            "cannot move " + from.toStdString() + " to " + to.toStdString() + ": " + error.message());
    }
}

void removeDatabaseFiles(const QString &file)
{
    // Removes each name whether it exists or not and ignores failures. "-journal" covers a
    // rollback journal.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

void copyDatabase(sql::Connection &db, const QString &target)
{
    const QFileInfo info(target);
    // The name sits in the target's folder so the final rename stays on one file system: "/b/x.db"
    // gets "/b/.x.db.<uuid>.part", and the UUID keeps two processes from sharing a name.
    const QString part = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part");
    try {
        // On failure the partial file is removed and the same error is rethrown.
        db.prepare("VACUUM INTO ?1").bind(1, part).run();
    } catch (const sql::DatabaseError &) {
        QFile::remove(part);
        throw;
    }
    replaceFile(part, target);
}

void keepDailyCopy(sql::Connection &db, const QString &folder, const QString &prefix, const QDateTime &now, int kept)
{
    // The local date in the name allows one copy a day, and an existing copy ends the call.
    const QString name = prefix + QStringLiteral("-%1.db").arg(now.date().toString(QStringLiteral("yyyy-MM-dd")));
    if (QFile::exists(folder + name))
        return;
    copyDatabase(db, folder + name);
    // Names sort by their yyyy-MM-dd part, so the first names are the oldest copies and are
    // removed until kept remain. With kept 3 and four copies, the earliest one goes.
    QStringList copies = QDir(folder).entryList({prefix + QStringLiteral("-*.db")}, QDir::Files, QDir::Name);
    while (copies.size() > kept)
        QFile::remove(folder + copies.takeFirst());
}

QString setAside(const QString &file, const QString &folder, const QString &prefix)
{
    makeFolder(folder);
    // Milliseconds in the stamp keep apart two set-asides made within one second.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString aside = folder + prefix + QStringLiteral("-%1.db").arg(stamp);
    // The -wal and -shm files move with the database so changes still in the log stay with it. A
    // suffix whose file is absent is skipped.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        if (QFile::exists(file + QLatin1String(suffix)))
            replaceFile(file + QLatin1String(suffix), aside + QLatin1String(suffix));
    }
    return aside;
}

std::optional<QString> restoreNewestCopy(
    const QString &file, const QString &folder, const QString &prefix, const StoreKind &kind)
{
    const QDir backups(folder);
    // Reversed name order puts the newest date first.
    const QStringList copies =
        backups.entryList({prefix + QStringLiteral("-*.db")}, QDir::Files, QDir::Name | QDir::Reversed);
    const QString candidate = file + QStringLiteral(".restoring");
    std::optional<QString> restored;
    for (const QString &name : copies) {
        // QFile::copy does not overwrite, so anything left from an earlier try is removed before
        // each copy.
        removeDatabaseFiles(candidate);
        // A copy that cannot be made, or that fails the check, is passed over for the next older
        // one.
        if (!QFile::copy(backups.filePath(name), candidate) || checkDatabaseFile(candidate, kind))
            continue;
        replaceFile(candidate, file);
        restored = backups.filePath(name);
        break;
    }
    // Clears any files left under the candidate name, whether or not a copy was restored.
    removeDatabaseFiles(candidate);
    return restored;
}

std::optional<int> upgradeDatabase(sql::Connection &db, const QString &file, const StoreKind &kind,
    const std::vector<const char *> &steps, const QString &copy)
{
    // An existing copy is kept as it is, so a copy from an earlier try that did not finish still
    // holds the file from before any upgrade.
    if (!QFile::exists(copy))
        copyDatabase(db, copy);
    // Off outside the transaction (SQLite ignores it inside): a table rebuilt must not cascade.
    db.exec("PRAGMA foreign_keys=OFF");
    sql::Transaction transaction(db);
    // Another process may have upgraded the file since it was looked at.
    const int version = int(db.scalar("PRAGMA user_version"));
    if (version >= kind.schemaVersion)
        return std::nullopt;
    // steps[v - 1] takes version v to v + 1, so going from 1 to 3 runs steps[0] and steps[1].
    // steps.at throws std::out_of_range when too few steps are given.
    for (int step = version; step < kind.schemaVersion; ++step)
        db.exec(steps.at(std::size_t(step - 1)));
    // Set inside the same transaction, so the version changes only together with the steps.
    db.exec(("PRAGMA user_version = " + std::to_string(kind.schemaVersion)).c_str());
    // Foreign keys were off during the steps, so the references are checked once here, before the
    // commit.
    if (db.prepare("PRAGMA foreign_key_check").step()) {
        throw NotebookError(failure::Kind::Damaged, file,
            "the upgrade from schema version " + std::to_string(version) + " left rows referring to rows not there");
    }
    transaction.commit();
    // Returns the version read inside the transaction, the one the upgrade started from.
    return version;
}

} // namespace notebook
