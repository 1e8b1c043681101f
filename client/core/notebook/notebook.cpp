/*
 * Owns the connection to the notebook database and runs each edit of items in a transaction on it.
 * The constructor makes the folders and opens the file. A missing or empty file, or one that fails
 * the check, is replaced by the newest backup copy that passes or by a fresh schema, and what
 * happened is recorded in m_report. Then the schema is upgraded, unnamed movies are cleaned up and
 * a daily copy is kept. Adding is split, so that movies are copied before the short write
 * transaction. Export and import open connections of their own from the places they are given.
 */
#include "client/core/notebook/notebook.h"

#include "client/core/notebook/durability.h"
#include "client/core/notebook/policy.h"
#include "client/core/notebook/store.h"
#include "client/core/sql/sqlite.h"
#include "client/core/sql/transaction.h"
#include "common/jobs.h"

#include <QFile>
#include <QFileInfo>

namespace notebook {

namespace {

// The id and the schema version that checking, upgrading and restoring use here to recognise a
// notebook file.
constexpr StoreKind NotebookKind {NotebookId, SchemaVersion};
constexpr int KeptCopies = 7;
// The daily copies' and the set-aside files' names begin so.
const QString CopyPrefix = QStringLiteral("notebook");

// For callers that neither follow nor cancel: tests, tools and the GUI thread's own path.
jobs::Control unattended()
{
    return jobs::Control(std::make_shared<jobs::detail::JobState>(), {});
}

} // namespace

Notebook::Notebook(Places places, QDateTime now)
    : m_places(normalized(std::move(places)))
{
    // The upgrade and the daily copies write into backups/, and the database's own folder need not
    // lie under the notebook folder.
    makeFolder(m_places.folder + QStringLiteral("movies"));
    makeFolder(m_places.folder + QStringLiteral("backups"));
    makeFolder(QFileInfo(m_places.databaseFile).absolutePath());
    open(now);
}

Notebook::~Notebook() = default;

void Notebook::open(const QDateTime &now)
{
    const QFileInfo file(m_places.databaseFile);
    // An empty file is treated as missing: it is removed and replaced without being set aside.
    if (!file.exists() || file.size() == 0) {
        QFile::remove(m_places.databaseFile);
        recoverFrom(nullptr);
    } else {
        refuseNewer(m_places.databaseFile, NotebookKind);
        std::optional<FileProblem> problem;
        int version = 0;
        try {
            m_db = std::make_unique<sql::Connection>(m_places.databaseFile, sql::OpenMode::Existing);
            problem = checkDatabase(*m_db, NotebookKind, version);
        } catch (const sql::DatabaseError &error) {
            problem = FileProblem {failure::Kind::Damaged, QString::fromUtf8(error.what())};
        }
        // A newer file is never replaced, because replacing it would lose what the later client
        // wrote; opening fails and the file stays.
        if (problem && problem->kind == failure::Kind::NewerVersion) // written by a later client meanwhile
            throw NotebookError(failure::Kind::NewerVersion, m_places.databaseFile, problem->detail.toStdString());
        if (problem)
            recoverFrom(&*problem);
    }
    waitWhenBusy(*m_db);
    // A killed process loses at most the transaction in flight with NORMAL in WAL mode; only a
    // power cut can lose the last few, and never leaves the file damaged.
    m_db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    // From here on the connection is either the file that passed the check, the restored copy or a
    // new empty schema. A file one version behind goes through upgrade(); one already at
    // SchemaVersion skips it.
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
    // Taken after the upgrade and the clean-up, so the daily copy has the current schema.
    keepDailyCopy(*m_db, m_places.folder + QStringLiteral("backups/"), CopyPrefix, now, KeptCopies);
}

void Notebook::upgrade(int fromVersion, const QDateTime &now)
{
    // The file as it was, beside the daily copies under a name of its own, which neither the
    // pruning of daily copies nor recovery takes: it stays until the person removes it.
    const QString copy = m_places.folder
        + QStringLiteral("backups/before-upgrade-v%1-%2.db")
              .arg(fromVersion)
              .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // The upgrade is recorded only when upgradeDatabase returns a version; copy then names the
    // file as it was before, in backups/.
    if (const std::optional<int> upgraded =
            upgradeDatabase(*m_db, m_places.databaseFile, NotebookKind, upgradeSteps(), copy)) {
        m_report.upgradedFrom = *upgraded;
        m_report.upgradeCopy = copy;
    }
}

void Notebook::recoverFrom(const FileProblem *problem)
{
    m_db.reset();
    if (problem) {
        m_report.problem = problem->kind;
        m_report.problemDetail = problem->detail;
        // Only a file that was there and failed is set aside; a missing file leaves nothing to
        // keep.
        m_report.setAside = setAside(m_places.databaseFile, m_places.folder + QStringLiteral("set-aside/"), CopyPrefix);
    } else {
        m_report.problem = failure::Kind::ReadFailed;
        m_report.problemDetail = QStringLiteral("the file is missing");
    }

    // The newest copy that passes the check becomes the notebook; one of a later version does not.
    if (const std::optional<QString> copy = restoreNewestCopy(
            m_places.databaseFile, m_places.folder + QStringLiteral("backups/"), CopyPrefix, NotebookKind)) {
        m_report.outcome = OpenReport::Outcome::Restored;
        m_report.restoredFrom = *copy;
    }

    // Create mode opens the restored copy, or makes a new file when no copy passed.
    m_db = std::make_unique<sql::Connection>(m_places.databaseFile, sql::OpenMode::Create);
    if (m_report.outcome != OpenReport::Outcome::Restored) {
        createSchema(*m_db);
        // A missing file that starts empty is Created and carries no problem; a damaged one that
        // starts empty is StartedEmpty and keeps its problem.
        m_report.outcome = problem ? OpenReport::Outcome::StartedEmpty : OpenReport::Outcome::Created;
        if (!problem) {
            m_report.problem = failure::Kind::Other;
            m_report.problemDetail.clear();
        }
        return;
    }
    // Restored, but setAside gave no path: the items the copy lacks cannot be listed.
    if (m_report.setAside.isEmpty()) {
        m_report.lostUnknown = true;
        return;
    }
    findLostItems();
}

void Notebook::findLostItems()
{
    // Read from a copy, so that the set-aside file stays as it was found.
    const QString salvage = m_places.databaseFile + QStringLiteral(".salvage");
    // Salvage files left from an earlier run go first, so a stale WAL cannot mix into the fresh
    // copy.
    removeDatabaseFiles(salvage);
    try {
        // The WAL is copied along with the main file, since committed items may still be only in
        // it.
        for (const char *suffix : {"", "-wal"}) {
            if (QFile::exists(m_report.setAside + QLatin1String(suffix)))
                QFile::copy(m_report.setAside + QLatin1String(suffix), salvage + QLatin1String(suffix));
        }
        sql::Connection old(salvage, sql::OpenMode::Existing);
        m_report.lost = itemsMissingFrom(old, *m_db);
    } catch (const sql::DatabaseError &) {
        m_report.lost.clear();
        m_report.lostUnknown = true;
    }
    removeDatabaseFiles(salvage);
}

int Notebook::count()
{
    return countItems(*m_db);
}

int Notebook::dueCount(std::int64_t at)
{
    return countDue(*m_db, at);
}

PreparedItem Notebook::storeMovies(const Places &places, const NewItem &item)
{
    return notebook::storeMovies(places, item);
}

AddOutcome Notebook::add(const PreparedItem &prepared)
{
    const Item &item = prepared.item;
    // Checked here as well, since add accepts any PreparedItem and not only one that storeMovies
    // built.
    if (item.question.empty())
        throw NotebookError(failure::Kind::Other, {}, "an item needs at least one piece of its question");
    AddOutcome outcome;
    outcome.moviesCopied = prepared.moviesCopied;
    outcome.bytesCopied = prepared.bytesCopied;
    std::optional<std::int64_t> existing;
    {
        sql::Transaction transaction(*m_db);
        // The duplicate check and the insert share one transaction, so no commit from elsewhere
        // can fall between them.
        existing = sameQuestionAs(*m_db, item);
        if (!existing) {
            // Clean-up in another process may have taken a movie copied for this item before this
            // transaction began; none can from now until it commits.
            restoreMissingMovies(m_places, prepared, outcome);
            outcome.id = insertItem(*m_db, m_places, item);
            transaction.commit();
            return outcome;
        }
    }
    // Kept already: what was copied for it goes again, unless another item names it.
    std::set<QString> copied;
    // Every hash copied or reused for this item is offered; removeReleasedMovies keeps the ones
    // any item names, so movies shared with the existing item stay.
    for (const auto &[hash, source] : prepared.sources)
        copied.insert(hash);
    removeReleasedMovies(*m_db, m_places, copied);
    outcome.id = *existing;
    outcome.duplicate = true;
    return outcome;
}

AddOutcome Notebook::add(const NewItem &item)
{
    return add(storeMovies(m_places, item));
}

void Notebook::remove(std::int64_t id)
{
    std::set<QString> released;
    {
        sql::Transaction transaction(*m_db);
        // The released movies are deleted only after this commit, in a second transaction that
        // checks again which hashes are still used.
        released = deleteItem(*m_db, id);
        transaction.commit();
    }
    removeReleasedMovies(*m_db, m_places, released);
}

void Notebook::setTags(std::int64_t id, const QStringList &tags)
{
    sql::Transaction transaction(*m_db);
    writeTags(*m_db, id, tags);
    nextRevision(*m_db, id);
    transaction.commit();
}

void Notebook::setNote(std::int64_t id, const QString &note)
{
    sql::Transaction transaction(*m_db);
    writeNote(*m_db, id, note);
    nextRevision(*m_db, id);
    transaction.commit();
}

void Notebook::setTagsAndNote(std::int64_t id, const QStringList &tags, const QString &note)
{
    sql::Transaction transaction(*m_db);
    writeTags(*m_db, id, tags);
    writeNote(*m_db, id, note);
    nextRevision(*m_db, id);
    transaction.commit();
}

std::optional<Item> Notebook::item(std::int64_t id)
{
    return readItem(*m_db, id);
}

std::vector<Item> Notebook::items(const Filter &filter)
{
    return readItems(*m_db, selectionOf(filter));
}

std::vector<std::int64_t> Notebook::itemIds(const Filter &filter)
{
    return readItemIds(*m_db, selectionOf(filter));
}

QStringList Notebook::categories()
{
    return readCategories(*m_db);
}

QStringList Notebook::tags()
{
    return readTags(*m_db);
}

std::vector<ReviewEntry> Notebook::reviewLog(std::int64_t id)
{
    return readReviewLog(*m_db, id);
}

Scheduled Notebook::review(std::int64_t id, Rating rating, std::int64_t at)
{
    // The item is read and its review written in one transaction, so the schedule is worked out
    // from the very memory that the write replaces.
    sql::Transaction transaction(*m_db);
    const std::optional<Item> current = item(id);
    if (!current) {
        throw NotebookError(
            failure::Kind::Other, m_places.databaseFile, "the notebook holds no item " + std::to_string(id));
    }
    const Scheduled next = schedule(current->memory, rating, at);
    writeReview(*m_db, id, next, rating, at, countsAsLapse(current->memory, rating));
    transaction.commit();
    return next;
}

QStringList Notebook::check()
{
    QStringList problems;
    int version = 0;
    if (const std::optional<FileProblem> problem = checkDatabase(*m_db, NotebookKind, version))
        problems << problem->detail;
    // Database problems come first, then movie problems; an empty list means both checks passed.
    return problems + checkMovies(*m_db, m_places);
}

void Notebook::exportTo(const Places &places, const QString &file, jobs::Control &control)
{
    exportNotebook(places, file, control);
}

void Notebook::exportTo(const Places &places, const QString &file)
{
    jobs::Control control = unattended();
    exportNotebook(places, file, control);
}

ImportOutcome Notebook::importFrom(const Places &places, const QString &file, jobs::Control &control)
{
    return importIntoNotebook(places, file, control);
}

ImportOutcome Notebook::importFrom(const Places &places, const QString &file)
{
    jobs::Control control = unattended();
    return importIntoNotebook(places, file, control);
}

std::vector<IndexedItem> indexedItems(const QString &databaseFile)
{
    // A missing database gives no items instead of creating one.
    if (!QFileInfo::exists(databaseFile))
        return {};
    sql::Connection db(databaseFile, sql::OpenMode::Existing);
    // The file is read as it is, without the recovery or upgrade that Notebook does: below
    // user_version 2 the items are read with hasRevision false.
    const bool hasRevision = db.scalar("PRAGMA user_version") >= 2;
    std::vector<IndexedItem> indexed;
    for (Item &item : readItems(db, everyItem(), hasRevision)) {
        QStringList words {item.text()};
        words << item.tags << item.note;
        // Empty tag or note strings are dropped, so the joined words hold no blank lines.
        words.removeAll(QString());
        indexed.push_back({item.id, item.paper, item.category, words.join('\n')});
    }
    return indexed;
}

} // namespace notebook
