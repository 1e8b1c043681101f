/*
 * Keeps the paper index in an SQLite file. sources holds the scanned files, papers their papers,
 * and texts each paper's text and pages, packed; page 0 is titled with the paper's name. Two
 * contentless FTS5 tables on the pemra tokenizer index those texts: words for phrases in body and
 * title, and counts for the count queries. Every change of a text's tokens therefore goes through
 * insertWords and removeText. A Writer checks the file and rebuilds it when damaged. find ranks
 * title matches before text matches, and describeRow turns rows into results through a paper
 * cache.
 */
#include "client/core/search/paperdatabase.h"

#include "client/core/search/textmatch.h"
#include "client/core/search/tokenizer.h"

#include <QFile>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

namespace search {

namespace {

// "PPIX" in the file's header: the file is a paper index.
constexpr std::int64_t ApplicationId = 0x50504958;
// Text rows are numbered from their file's time, so that newer rows have higher numbers and
// ranking by time needs nothing but the number the full-text table gives. Each second has room
// for a few thousand rows: the full-text table stores the differences between the numbers of
// the rows that hold a token, which then stay short.
constexpr int RowsPerSecondBits = 12;
// Text ids are second << 12 plus a sequence number, so the latest second is (1 << 50) - 1 and ids
// stay below 2^62. A file modified at 1700000000123 ms falls in second 1700000000, whose ids run
// from 6963200000000 to 6963200004095.
constexpr std::int64_t LatestSecond = (std::int64_t(1) << (62 - RowsPerSecondBits)) - 1;
constexpr int BusyWaitMs = 5000;
constexpr int SnippetChars = 80;
// Hits of every phrase of a query counted.
constexpr int AllPhrases = 1000;

const char *const Schema = R"(
CREATE TABLE sources(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  kind INTEGER NOT NULL,
  size INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  complete INTEGER NOT NULL,
  retry_after INTEGER NOT NULL DEFAULT 0,
  name TEXT NOT NULL,
  category TEXT NOT NULL);
CREATE TABLE papers(
  id INTEGER PRIMARY KEY,
  source INTEGER NOT NULL,
  name TEXT NOT NULL,
  kind INTEGER NOT NULL,
  category TEXT NOT NULL,
  path TEXT NOT NULL);
CREATE INDEX papers_of_source ON papers(source);
CREATE TABLE texts(
  id INTEGER PRIMARY KEY,
  paper INTEGER NOT NULL,
  page INTEGER NOT NULL,
  body BLOB);
CREATE INDEX texts_of_paper ON texts(paper);
CREATE VIRTUAL TABLE words USING fts5(body, title, tokenize='pemra', content='', columnsize=0);
CREATE VIRTUAL TABLE counts USING fts5(body, tokenize='pemra counts', content='', detail=none, columnsize=0);
)";

// A title as the table of words is given it, so that the tokenizer stores its words as a title's.
QString markedTitle(const QString &title)
{
    return QChar(TitleMark) + title;
}

// hits(words, phrases): how often the first phrases of the query stand in the row, up to MaxCount.
void hitCount(
    const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *result, int arguments, sqlite3_value **values)
{
    // hits() called without its count argument counts no phrase.
    const int counted = arguments == 1 ? sqlite3_value_int(values[0]) : 0;
    int hits = 0;
    const int phrases = std::min(api->xPhraseCount(fts), counted);
    // Each occurrence of each counted phrase adds one, in either column, and counting stops at
    // MaxCount. xPhraseFirst and xPhraseNext report column -1 once a phrase's occurrences run out.
    for (int phrase = 0; phrase < phrases && hits < MaxCount; ++phrase) {
        Fts5PhraseIter iterator;
        int column = 0, offset = 0;
        for (api->xPhraseFirst(fts, phrase, &iterator, &column, &offset); column >= 0 && hits < MaxCount;
             api->xPhraseNext(fts, &iterator, &column, &offset))
            ++hits;
    }
    sqlite3_result_int(result, hits);
}

void registerHitCount(sqlite3 *db)
{
    fts5_api *api = sql::fts5Of(db);
    // Registered as an FTS5 auxiliary function, so the statements can call hits(words, n); it must
    // exist before they are prepared.
    sql::check(db, api->xCreateFunction(api, "hits", nullptr, hitCount, nullptr), "register hits()");
}

// Reads within it see one state of the file.
class ReadTransaction {
public:
    explicit ReadTransaction(sql::Connection &db)
        : m_db(db)
        , m_own(sqlite3_get_autocommit(db.handle()) != 0)
    {
        // Opens a transaction only when none is open, so search() and the find() it calls share
        // one, and the inner ReadTransaction leaves the commit to the outer.
        if (m_own)
            m_db.exec("BEGIN");
    }
    ~ReadTransaction()
    {
        if (m_own && !sqlite3_get_autocommit(m_db.handle()))
            sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr); // a read has nothing to lose
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    sql::Connection &m_db;
    const bool m_own;
};

bool better(const FoundRow &a, const FoundRow &b)
{
    // Rows whose title matched come first, then the rows with more hits in all, then the higher
    // id, which is the newer file. A single title hit beats five text hits.
    if ((a.titleHits > 0) != (b.titleHits > 0))
        return a.titleHits > 0;
    if (a.titleHits + a.textHits != b.titleHits + b.textHits)
        return a.titleHits + a.textHits > b.titleHits + b.textHits;
    return a.id > b.id;
}

} // namespace

// Every statement is prepared once per connection and reset after each use, so it can be bound
// again. open() and rebuild() drop them before the connection that prepared them goes.
struct PaperDatabase::Statements {
    explicit Statements(sql::Connection &db)
        : sourceId(db.prepare("SELECT id FROM sources WHERE path = ?1"))
        , source(db.prepare(
              "SELECT kind, size, modified, complete, name, category, retry_after FROM sources WHERE path = ?1"))
        , insertSource(db.prepare("INSERT INTO sources(path, kind, size, modified, complete, name, category) "
                                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"))
        , updateSource(db.prepare("UPDATE sources SET kind = ?2, size = ?3, modified = ?4, complete = ?5, "
                                  "retry_after = 0, name = ?6, category = ?7 WHERE id = ?1"))
        , markComplete(db.prepare("UPDATE sources SET complete = 1, retry_after = 0 WHERE path = ?1"))
        , markForRetry(db.prepare("UPDATE sources SET complete = 0, retry_after = ?2 WHERE path = ?1"))
        , deleteSource(db.prepare("DELETE FROM sources WHERE id = ?1"))
        , insertPaper(db.prepare("INSERT INTO papers(source, name, kind, category, path) VALUES(?1, ?2, ?3, ?4, ?5)"))
        , rowsOfSource(db.prepare("SELECT t.id, t.page, t.body, p.name FROM texts t JOIN papers p ON p.id = t.paper "
                                  "WHERE p.source = ?1"))
        , deleteTexts(db.prepare("DELETE FROM texts WHERE paper IN (SELECT id FROM papers WHERE source = ?1)"))
        , deletePapers(db.prepare("DELETE FROM papers WHERE source = ?1"))
        , lastTextId(db.prepare("SELECT max(id) FROM texts WHERE id >= ?1 AND id < ?2"))
        , insertText(db.prepare("INSERT INTO texts(id, paper, page, body) VALUES(?1, ?2, ?3, ?4)"))
        , insertWords(db.prepare("INSERT INTO words(rowid, body, title) VALUES(?1, ?2, ?3)"))
        , deleteWords(db.prepare("INSERT INTO words(words, rowid, body, title) VALUES('delete', ?1, ?2, ?3)"))
        , insertCounts(db.prepare("INSERT INTO counts(rowid, body) VALUES(?1, ?2)"))
        , deleteCounts(db.prepare("INSERT INTO counts(counts, rowid, body) VALUES('delete', ?1, ?2)"))
        , pageRow(db.prepare("SELECT t.id, t.body FROM texts t JOIN papers p ON p.id = t.paper "
                             "JOIN sources s ON s.id = p.source WHERE s.path = ?1 AND t.page = ?2"))
        , updateBody(db.prepare("UPDATE texts SET body = ?2 WHERE id = ?1"))
        , counted(db.prepare("SELECT rowid, hits(words, ?2) FROM words WHERE words MATCH ?1"))
        , newestWords(db.prepare("SELECT rowid FROM words WHERE words MATCH ?1 ORDER BY rowid DESC"))
        , hitsOfRow(db.prepare("SELECT hits(words, 1) FROM words WHERE words MATCH ?1 AND rowid = ?2"))
        , newestCounts(db.prepare("SELECT rowid FROM counts WHERE counts MATCH ?1 ORDER BY rowid DESC"))
        , textRow(db.prepare("SELECT page, paper FROM texts WHERE id = ?1"))
        , paper(db.prepare("SELECT name, kind, category, path FROM papers WHERE id = ?1"))
        , body(db.prepare("SELECT body FROM texts WHERE id = ?1"))
        , dataVersion(db.prepare("PRAGMA data_version"))
    {
    }

    sql::Statement sourceId, source, insertSource, updateSource, markComplete, markForRetry, deleteSource, insertPaper,
        rowsOfSource, deleteTexts, deletePapers, lastTextId, insertText, insertWords, deleteWords, insertCounts,
        deleteCounts, pageRow, updateBody, counted, newestWords, hitsOfRow, newestCounts, textRow, paper, body,
        dataVersion;
};

PaperDatabase::PaperDatabase(const QString &file, Role role)
    : m_file(file)
    , m_role(role)
{
    // A Reader does not check the file or rebuild it; schema and repair are left to the Writer.
    if (m_role == Role::Reader) {
        open();
        // Results read text rows all over the file: mapped, they cost no read calls.
        m_db->exec("PRAGMA mmap_size = 268435456");
        prepare();
        return;
    }
    try {
        open();
        check();
        prepare();
    } catch (const sql::DatabaseDamaged &) {
        rebuild();
    }
}

PaperDatabase::~PaperDatabase() = default;

void PaperDatabase::open()
{
    m_statements.reset();
    m_db = std::make_unique<sql::Connection>(m_file, m_role == Role::Writer);
    sqlite3_busy_timeout(m_db->handle(), BusyWaitMs);
    // The tokenizer and hits() are registered on each new connection, before the schema or any
    // statement refers to them.
    registerTokenizer(m_db->handle());
    registerHitCount(m_db->handle());
}

void PaperDatabase::check()
{
    // A file with no tables is new and gets the schema.
    if (m_db->scalar("SELECT count(*) FROM sqlite_master") == 0) {
        createSchema();
        return;
    }
    const bool ours =
        m_db->scalar("PRAGMA application_id") == ApplicationId && m_db->scalar("PRAGMA user_version") == SchemaVersion;
    sql::Statement quickCheck = m_db->prepare("PRAGMA quick_check");
    // quick_check answers a single "ok" row when it finds no damage.
    const bool whole = quickCheck.step() && quickCheck.utf8(0) == "ok";
    if (!ours || !whole)
        throw sql::DatabaseDamaged("the paper index " + m_file.toStdString() + " is damaged or not ours", 0);
    // An existing file is set to WAL on each opening; synchronous is a setting of the connection
    // and has to be set again.
    m_db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
}

void PaperDatabase::createSchema()
{
    // Merging the full-text table frees many pages: the file gives them back (optimize()).
    m_db->exec("PRAGMA auto_vacuum = INCREMENTAL");
    m_db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    // Schema, application id and version are written in one transaction. An interrupted creation
    // leaves a file with no tables, which check() creates again.
    m_db->exec("BEGIN");
    m_db->exec(Schema);
    m_db->exec(("PRAGMA application_id = " + std::to_string(ApplicationId)).c_str());
    m_db->exec(("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
    m_db->exec("COMMIT");
}

void PaperDatabase::prepare()
{
    m_statements = std::make_unique<Statements>(*m_db);
}

void PaperDatabase::rebuild()
{
    m_statements.reset();
    m_db.reset();
    // The WAL, shared-memory and journal files go too, so nothing of the old file is replayed onto
    // the new one.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(m_file + QLatin1String(suffix));
    open();
    createSchema();
    prepare();
    m_rebuilt = true;
}

std::map<QString, StoredSource> PaperDatabase::sources()
{
    std::map<QString, StoredSource> stored;
    sql::Statement all =
        m_db->prepare("SELECT path, kind, size, modified, complete, name, category, retry_after FROM sources");
    while (all.step()) {
        stored[all.text(0)] = {Kind(all.integer(1)), all.integer(2), all.integer(3), all.integer(4) != 0, all.text(5),
            all.text(6), all.integer(7)};
    }
    return stored;
}

std::optional<StoredSource> PaperDatabase::source(const QString &path)
{
    sql::Statement &find = m_statements->source;
    find.bind(1, path);
    std::optional<StoredSource> stored;
    if (find.step()) {
        stored = StoredSource {Kind(find.integer(0)), find.integer(1), find.integer(2), find.integer(3) != 0,
            find.text(4), find.text(5), find.integer(6)};
    }
    find.reset();
    return stored;
}

std::int64_t PaperDatabase::sourceId(const QString &path)
{
    sql::Statement &find = m_statements->sourceId;
    find.bind(1, path);
    // 0 stands for no such source.
    const std::int64_t id = find.step() ? find.integer(0) : 0;
    find.reset();
    return id;
}

void PaperDatabase::put(const Source &source, const std::vector<PaperText> &papers, bool complete)
{
    std::int64_t id = sourceId(source.path);
    if (id != 0) {
        // A source seen before keeps its id: its old papers and texts are removed first, then its
        // row is updated.
        removeRows(id);
        m_statements->updateSource.bind(1, id);
    } else {
        m_statements->insertSource.bind(1, source.path);
    }
    // Both statements take the same values at ?2 to ?7; only ?1 differs, id or path.
    sql::Statement &write = id != 0 ? m_statements->updateSource : m_statements->insertSource;
    write.bind(2, std::int64_t(source.kind))
        .bind(3, source.size)
        .bind(4, source.modified)
        .bind(5, std::int64_t(complete))
        .bind(6, source.name)
        .bind(7, source.category);
    write.run();
    if (id == 0)
        id = sqlite3_last_insert_rowid(m_db->handle());

    // Numbered backwards, so that on equal terms the first paper of a list and the first page of
    // a movie come first; written in rising order, which keeps the table's pages full.
    struct Row {
        std::int64_t id, paper;
        int page;
        QString title;
        const std::string *body;
    };
    std::vector<Row> rows;
    for (const PaperText &paper : papers) {
        m_statements->insertPaper.bind(1, id)
            .bind(2, paper.name)
            .bind(3, std::int64_t(source.kind))
            .bind(4, paper.category)
            .bind(5, paper.path);
        m_statements->insertPaper.run();
        const std::int64_t paperId = sqlite3_last_insert_rowid(m_db->handle());
        // Each paper gives one row for its text, page 0 titled with its name, and one untitled row
        // per page from 1.
        rows.push_back({0, paperId, 0, paper.name, &paper.text});
        for (size_t page = 0; page < paper.pages.size(); ++page)
            rows.push_back({0, paperId, int(page + 1), {}, &paper.pages[page]});
    }
    // firstTextId gives the start of a free block. With a block at 100 and three rows, the rows
    // get 102, 101 and 100 in list order and are inserted as 100, 101, 102.
    std::int64_t textId = firstTextId(source.modified, std::int64_t(rows.size())) + std::int64_t(rows.size());
    for (Row &row : rows)
        row.id = --textId;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        insertText(row->id, row->paper, row->page, row->title, *row->body);
}

std::int64_t PaperDatabase::firstTextId(std::int64_t modified, std::int64_t rows)
{
    // modified is in milliseconds; times before 0 or past LatestSecond are clamped into the id
    // range.
    const std::int64_t second = std::clamp<std::int64_t>(modified / 1000, 0, LatestSecond);
    const std::int64_t first = second << RowsPerSecondBits;
    const std::int64_t end = first + (std::int64_t(1) << RowsPerSecondBits);
    sql::Statement &last = m_statements->lastTextId;
    last.bind(1, first).bind(2, end);
    const std::int64_t found = last.step() ? last.integer(0) : 0; // nothing there reads as 0
    last.reset();
    // The block of a second continues after its highest id. With 4000 ids used, 200 more rows do
    // not fit in 4096. They then go after the highest id of the whole table, but never before the
    // block's end.
    const std::int64_t next = found >= first ? found + 1 : first;
    if (next + rows <= end)
        return next;
    // More rows than its second has room for: after every other row.
    return std::max<std::int64_t>(m_db->scalar("SELECT max(id) FROM texts") + 1, end);
}

void PaperDatabase::insertText(
    std::int64_t id, std::int64_t paperId, int page, const QString &title, const std::string &body)
{
    // The row stores the packed body; the full-text tables get the plain one.
    m_statements->insertText.bind(1, id).bind(2, paperId).bind(3, std::int64_t(page)).bindBlob(4, m_packer.pack(body));
    m_statements->insertText.run();
    insertWords(id, title, body);
}

void PaperDatabase::insertWords(std::int64_t textId, const QString &title, const std::string &body)
{
    // The title goes only to the words table, marked for the tokenizer; the counts table indexes
    // the body alone.
    m_statements->insertWords.bind(1, textId).bind(2, std::string_view(body)).bind(3, markedTitle(title));
    m_statements->insertWords.run();
    m_statements->insertCounts.bind(1, textId).bind(2, std::string_view(body));
    m_statements->insertCounts.run();
}

void PaperDatabase::removeText(std::int64_t textId, const QString &title, const std::string &body)
{
    // The full-text tables keep no copy of the text: they are told what the row held.
    m_statements->deleteWords.bind(1, textId).bind(2, std::string_view(body)).bind(3, markedTitle(title));
    m_statements->deleteWords.run();
    m_statements->deleteCounts.bind(1, textId).bind(2, std::string_view(body));
    m_statements->deleteCounts.run();
}

void PaperDatabase::removeRows(std::int64_t sourceId)
{
    struct Row {
        std::int64_t id;
        QString title;
        QByteArray body;
    };
    std::vector<Row> rows;
    sql::Statement &select = m_statements->rowsOfSource;
    select.bind(1, sourceId);
    // All rows are read before any is deleted, so the SELECT is reset before the tables it reads
    // change.
    while (select.step())
        rows.push_back({select.integer(0), select.integer(1) == 0 ? select.text(3) : QString(), select.blob(2)});
    select.reset();
    for (const Row &row : rows)
        removeText(row.id, row.title, unpacked(row.body));
    m_statements->deleteTexts.bind(1, sourceId);
    m_statements->deleteTexts.run();
    m_statements->deletePapers.bind(1, sourceId);
    m_statements->deletePapers.run();
}

bool PaperDatabase::putPage(const QString &path, int page, const std::string &text)
{
    sql::Statement &find = m_statements->pageRow;
    find.bind(1, path).bind(2, std::int64_t(page));
    if (!find.step()) {
        find.reset();
        return false;
    }
    const std::int64_t id = find.integer(0);
    const std::string old = unpacked(find.blob(1));
    find.reset();
    // An unchanged page costs no write and reports false, as a missing page does.
    if (old == text)
        return false;
    // Page rows carry no title, so the old tokens go and the new ones come with an empty title.
    removeText(id, {}, old);
    insertWords(id, {}, text);
    m_statements->updateBody.bind(1, id).bindBlob(2, m_packer.pack(text));
    m_statements->updateBody.run();
    return true;
}

void PaperDatabase::markComplete(const QString &path)
{
    m_statements->markComplete.bind(1, path);
    m_statements->markComplete.run();
}

void PaperDatabase::markForRetry(const QString &path, std::int64_t after)
{
    m_statements->markForRetry.bind(1, path).bind(2, after);
    m_statements->markForRetry.run();
}

void PaperDatabase::remove(const QString &path)
{
    const std::int64_t id = sourceId(path);
    // A path that was never indexed is ignored.
    if (id == 0)
        return;
    removeRows(id);
    m_statements->deleteSource.bind(1, id);
    m_statements->deleteSource.run();
}

void PaperDatabase::begin()
{
    // IMMEDIATE takes the write lock at the start, where the busy timeout can wait for it, rather
    // than at the first write.
    m_db->exec("BEGIN IMMEDIATE");
}

void PaperDatabase::commit()
{
    m_db->exec("COMMIT");
}

void PaperDatabase::rollback()
{
    // Only when a transaction is open: SQLite can already have rolled it back after an error.
    if (!sqlite3_get_autocommit(m_db->handle()))
        m_db->exec("ROLLBACK");
}

void PaperDatabase::optimize()
{
    // Merging each full-text table's segments frees pages, and incremental_vacuum gives them back
    // to the file system. The TRUNCATE checkpoint then empties the WAL file.
    m_db->exec("INSERT INTO words(words) VALUES('optimize')");
    m_db->exec("INSERT INTO counts(counts) VALUES('optimize')");
    m_db->exec("PRAGMA incremental_vacuum");
    m_db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

std::vector<FoundRow> PaperDatabase::countedRows(const std::string &expression, int phrases)
{
    std::vector<FoundRow> found;
    sql::Statement &rows = m_statements->counted;
    rows.bind(1, expression).bind(2, std::int64_t(phrases));
    while (rows.step())
        found.push_back({rows.integer(0), 0, int(rows.integer(1))});
    rows.reset();
    return found;
}

// Rows of the expression in the table the statement reads, newest first, as long as more(id)
// says so; true when every row was read.
template <typename More> bool PaperDatabase::newestRows(sql::Statement &rows, const std::string &expression, More more)
{
    rows.bind(1, expression);
    // A more() that refuses leaves whole false, so a probe refusing the first row tells whether
    // any row matches at all.
    bool whole = true;
    while (rows.step()) {
        if (!more(rows.integer(0))) {
            whole = false;
            break;
        }
    }
    rows.reset();
    return whole;
}

namespace {

// The texts found so far, read in rounds. A round reads newest first the texts that hold the
// query at most `most` times, every text holding it more often having been found before it; it
// can stop as soon as the best wanted texts of all are known.
class BestTexts {
public:
    BestTexts(std::size_t wanted, const std::unordered_set<std::int64_t> &titled)
        : m_wanted(wanted)
        , m_seen(titled)
    {
    }

    // A text taken without a round.
    void take(std::int64_t id, int hits)
    {
        // Ids already seen, including every title match given to the constructor, are not taken
        // twice. Texts without hits are not kept.
        if (m_seen.insert(id).second && hits > 0)
            m_found.push_back({id, 0, hits});
    }

    // False when the texts found are enough already.
    bool startRound(int most)
    {
        m_most = most;
        m_above = 0;
        m_tied.clear();
        for (const FoundRow &text : m_found) {
            if (text.textHits > most)
                ++m_above;
            else if (text.textHits == most)
                m_tied.push_back(text.id);
        }
        // Sorted descending, so tied texts are listed newest first, the order in which the round
        // reads.
        std::sort(m_tied.rbegin(), m_tied.rend());
        m_tiedNewer = 0;
        m_tiedNow = 0;
        // With wanted 0 there is no limit, and every round reads to its end.
        return !enough();
    }

    // A text of the round; false when the texts found are enough.
    bool read(std::int64_t id, int hits)
    {
        if (m_seen.insert(id).second && hits > 0) {
            m_found.push_back({id, 0, hits});
            if (hits == m_most)
                ++m_tiedNow;
        }
        // Earlier tied texts newer than this one outrank every text still unread, which is older
        // and holds the query no more often.
        while (m_tiedNewer < m_tied.size() && m_tied[m_tiedNewer] > id)
            ++m_tiedNewer;
        return !enough();
    }

    std::vector<FoundRow> found() { return std::move(m_found); }

private:
    // Texts still unread hold the query at most m_most times and are older than the last one read.
    bool enough() const { return m_wanted != 0 && m_above + m_tiedNow + m_tiedNewer >= m_wanted; }

    const std::size_t m_wanted;
    std::unordered_set<std::int64_t> m_seen;
    std::vector<FoundRow> m_found;
    int m_most = MaxCount;
    std::size_t m_above = 0, m_tiedNow = 0, m_tiedNewer = 0;
    std::vector<std::int64_t> m_tied; // found before the round with the query m_most times, newest first
};

} // namespace

// hits(words, 1) counts only the first phrase. A row the expression does not match gives 0.
int PaperDatabase::hitsOfRow(const std::string &expression, std::int64_t id)
{
    sql::Statement &row = m_statements->hitsOfRow;
    row.bind(1, expression).bind(2, id);
    const int hits = row.step() ? int(row.integer(0)) : 0;
    row.reset();
    return hits;
}

// Every text that holds all the words, with their hits.
std::vector<FoundRow> PaperDatabase::textsWithAllWords(const TextMatch &match)
{
    std::unordered_map<std::int64_t, int> hits;
    bool first = true;
    // The first set is taken as it is. Each later set keeps only the rows found in both and adds
    // their hits.
    const auto meet = [&](const std::unordered_map<std::int64_t, int> &more) {
        if (first) {
            hits = more;
            first = false;
            return;
        }
        for (auto row = hits.begin(); row != hits.end();) {
            const auto also = more.find(row->first);
            if (also == more.end()) {
                row = hits.erase(row);
            } else {
                row->second += also->second;
                ++row;
            }
        }
    };
    const std::string phrases = match.inTexts();
    if (!phrases.empty()) {
        std::unordered_map<std::int64_t, int> rows;
        for (const FoundRow &row : countedRows(phrases, AllPhrases))
            rows[row.id] = row.textHits;
        meet(rows);
    }
    for (const std::string &character : match.loneCharacters()) {
        std::unordered_map<std::int64_t, int> rows;
        // Counts rise through the loop, so a row matched at several counts keeps the highest.
        for (int count = 1; count <= MaxCount; ++count) {
            newestRows(m_statements->newestCounts, TextMatch::characterCounted(character, count), [&](std::int64_t id) {
                rows[id] = count;
                return true;
            });
        }
        meet(rows);
    }
    std::vector<FoundRow> found;
    // Capped at MaxCount. With neither phrases nor lone characters, the result is empty.
    for (const auto &[id, count] : hits)
        found.push_back({id, 0, std::min(count, MaxCount)});
    return found;
}

// A single word is read best first: the table of counts bounds how often each text holds it,
// exactly for a word it counts whole, and the texts that can hold it most often are read first.
std::vector<FoundRow> PaperDatabase::textCandidates(
    const Query &query, std::size_t wanted, const std::unordered_set<std::int64_t> &titled)
{
    const TextMatch match(query);
    BestTexts texts(wanted, titled);
    // Several words: every text holding all of them is taken, with no early stop.
    if (!match.singleWord()) {
        for (const FoundRow &row : textsWithAllWords(match))
            texts.take(row.id, row.textHits);
        return texts.found();
    }
    const std::string phrase = match.inTexts();
    // When counts of 1 are not kept, the rounds go down to 2. A last round over the words table
    // then gives every remaining text a hit of 1.
    const int fewestCounted = match.everyCountIsKept() ? 1 : 2;
    // Most words stand at most once in most texts: one look tells whether any text may hold it more often.
    const bool anyCounted = fewestCounted == 1
        || !newestRows(
            m_statements->newestCounts, match.wordCountedAtLeast(fewestCounted), [](std::int64_t) { return false; });
    for (int most = MaxCount; anyCounted && most >= fewestCounted; --most) {
        const bool whole = texts.startRound(most)
            && newestRows(m_statements->newestCounts, match.wordCounted(most),
                [&](std::int64_t id) { return texts.read(id, match.countsAreExact() ? most : hitsOfRow(phrase, id)); });
        // A round that stopped early means the best texts are already known.
        if (!whole)
            return texts.found();
    }
    // Texts the word stands in once: the rest of those that hold it.
    if (fewestCounted == 2 && texts.startRound(1))
        newestRows(m_statements->newestWords, phrase, [&](std::int64_t id) { return texts.read(id, 1); });
    return texts.found();
}

std::string PaperDatabase::unpacked(const QByteArray &packed)
{
    try {
        return m_packer.unpack(packed);
    } catch (const std::runtime_error &error) {
        throw sql::DatabaseDamaged("the paper index " + m_file.toStdString() + ": " + error.what(), 0);
    }
}

std::vector<FoundRow> PaperDatabase::find(const QString &words, std::size_t limit)
{
    const Query query = parseQuery(words);
    if (query.empty())
        return {};
    // One read of the file for the whole search: each statement would otherwise lock it anew.
    ReadTransaction reading(*m_db);
    forgetPapersWhenChanged();
    // Title matches count every phrase in the title column, and that count goes into titleHits.
    std::vector<FoundRow> titles;
    std::unordered_set<std::int64_t> titled;
    for (const FoundRow &row : countedRows(TextMatch(query).inTitles(), AllPhrases)) {
        titles.push_back({row.id, row.textHits, 0});
        titled.insert(row.id);
    }
    std::sort(titles.begin(), titles.end(), better);
    std::vector<FoundRow> found;
    QSet<QString> catalogPaths; // a title cached in two lists is one result
    // Rows are taken in rank order, so of a catalog paper cached in two lists the better-ranked
    // row stays.
    for (const FoundRow &title : titles) {
        const std::optional<SearchResult> result = describeRow(title);
        if (result && result->kind == Kind::Catalog) {
            if (catalogPaths.contains(result->path))
                continue;
            catalogPaths.insert(result->path);
        }
        found.push_back(title);
    }
    // Texts whose titles matched are skipped here. Text matches, ranked among themselves, all
    // follow the title matches, so the limit cuts texts first.
    std::vector<FoundRow> texts = textCandidates(query, limit, titled);
    std::sort(texts.begin(), texts.end(), better);
    found.insert(found.end(), texts.begin(), texts.end());
    // A limit of 0 keeps every row.
    if (limit != 0 && found.size() > limit)
        found.resize(limit);
    return found;
}

std::vector<SearchResult> PaperDatabase::search(const QString &words, std::size_t limit)
{
    ReadTransaction reading(*m_db); // the rows are read as they were found
    std::vector<SearchResult> results;
    for (const FoundRow &found : find(words, limit)) {
        // A row whose text or paper cannot be read is left out.
        if (std::optional<SearchResult> result = describeRow(found))
            results.push_back(std::move(*result));
    }
    return results;
}

void PaperDatabase::forgetPapersWhenChanged()
{
    sql::Statement &dataVersion = m_statements->dataVersion;
    const std::int64_t version = dataVersion.step() ? dataVersion.integer(0) : -1;
    dataVersion.reset();
    if (version != m_papersVersion) {
        m_papers.clear(); // papers may have been removed and their numbers given to others
        m_papersVersion = version;
    }
}

std::optional<SearchResult> PaperDatabase::describe(const FoundRow &found)
{
    // Called from outside find(), so the cache is checked against the file first.
    forgetPapersWhenChanged();
    return describeRow(found);
}

std::optional<SearchResult> PaperDatabase::describeRow(const FoundRow &found)
{
    sql::Statement &text = m_statements->textRow;
    text.bind(1, found.id);
    if (!text.step()) {
        text.reset();
        return std::nullopt;
    }
    SearchResult result;
    result.page = int(text.integer(0));
    const std::int64_t paperId = text.integer(1);
    text.reset();
    // Papers are cached by id. A row whose text or paper is gone gives nothing.
    auto known = m_papers.find(paperId);
    if (known == m_papers.end()) {
        sql::Statement &paper = m_statements->paper;
        paper.bind(1, paperId);
        if (!paper.step()) {
            paper.reset();
            return std::nullopt;
        }
        known = m_papers.emplace(paperId, Paper {paper.text(0), Kind(paper.integer(1)), paper.text(2), paper.text(3)})
                    .first;
        paper.reset();
    }
    result.name = known->second.name;
    result.kind = known->second.kind;
    result.category = known->second.category;
    result.path = known->second.path;
    result.row = found.id;
    result.titleHits = found.titleHits;
    result.textHits = found.textHits;
    return result;
}

Snippet PaperDatabase::snippet(const SearchResult &result, const QString &words)
{
    std::string text;
    // A text match shows its body; a title-only match shows the paper's name.
    if (result.textHits > 0) {
        sql::Statement &body = m_statements->body;
        body.bind(1, result.row);
        if (body.step())
            text = unpacked(body.blob(0));
        body.reset();
    } else {
        text = result.name.toStdString();
    }
    const Query query = parseQuery(words);
    // Hits of the parsed words are found within the reach snippetReach gives for 80 characters,
    // and snippetOf builds the snippet from them.
    return snippetOf(text, hitsIn(text, query, snippetReach(SnippetChars)), SnippetChars);
}

} // namespace search
