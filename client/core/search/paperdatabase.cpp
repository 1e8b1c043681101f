#include "client/core/search/paperdatabase.h"

#include "client/core/search/tokenizer.h"

#include <QFile>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace search {

namespace {

// "PPIX" in the file's header: the file is a paper index.
constexpr std::int64_t ApplicationId = 0x50504958;
// Text rows are numbered from their file's time, so that newer rows have higher numbers and
// ranking by time needs nothing but the number the full-text table gives.
constexpr int RowsPerSecondBits = 24;
constexpr std::int64_t LatestSecond = (std::int64_t(1) << 38) - 1;
// Hits beyond this many in one row rank the same: more are no better result, and counting
// them would make a frequent character slow.
constexpr int MaxCountedHits = 100;
constexpr int BusyWaitMs = 5000;
// Candidates sorted beyond the results asked for, for those left out as duplicates.
constexpr size_t PresortedSpare = 64;
constexpr int SnippetChars = 80;

const char *const Schema = R"(
CREATE TABLE sources(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  kind INTEGER NOT NULL,
  size INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  complete INTEGER NOT NULL,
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
)";

QByteArray packed(const std::string &text)
{
    return text.empty() ? QByteArray()
                        : qCompress(reinterpret_cast<const uchar *>(text.data()), qsizetype(text.size()));
}

std::string unpacked(const QByteArray &bytes)
{
    return bytes.isEmpty() ? std::string() : qUncompress(bytes).toStdString();
}

// hits(words): the hits of the row's title in the high 32 bits, of its text in the low ones.
void hitCount(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *result, int, sqlite3_value **)
{
    std::int64_t counts[2] = {0, 0}; // body, title: the table's column order
    int total = 0;
    const int phrases = api->xPhraseCount(fts);
    for (int phrase = 0; phrase < phrases && total < MaxCountedHits; ++phrase) {
        Fts5PhraseIter iterator;
        int column = 0, offset = 0;
        for (api->xPhraseFirst(fts, phrase, &iterator, &column, &offset); column >= 0 && total < MaxCountedHits;
             api->xPhraseNext(fts, &iterator, &column, &offset)) {
            if (column < 2) {
                ++counts[column];
                ++total;
            }
        }
    }
    sqlite3_result_int64(result, (counts[1] << 32) | counts[0]);
}

void registerHitCount(sqlite3 *db)
{
    fts5_api *api = sql::fts5Of(db);
    sql::check(db, api->xCreateFunction(api, "hits", nullptr, hitCount, nullptr), "register hits()");
}

struct Candidate {
    std::int64_t id;
    int titleHits, textHits;
};

bool better(const Candidate &a, const Candidate &b)
{
    if ((a.titleHits > 0) != (b.titleHits > 0))
        return a.titleHits > 0;
    if (a.titleHits + a.textHits != b.titleHits + b.textHits)
        return a.titleHits + a.textHits > b.titleHits + b.textHits;
    return a.id > b.id;
}

} // namespace

struct PaperDatabase::Statements {
    explicit Statements(sql::Connection &db)
        : sourceId(db.prepare("SELECT id FROM sources WHERE path = ?1"))
        , source(db.prepare("SELECT kind, size, modified, complete, name, category FROM sources WHERE path = ?1"))
        , insertSource(db.prepare("INSERT INTO sources(path, kind, size, modified, complete, name, category) "
                                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"))
        , updateSource(db.prepare("UPDATE sources SET kind = ?2, size = ?3, modified = ?4, complete = ?5, "
                                  "name = ?6, category = ?7 WHERE id = ?1"))
        , markComplete(db.prepare("UPDATE sources SET complete = 1 WHERE path = ?1"))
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
        , pageRow(db.prepare("SELECT t.id, t.body FROM texts t JOIN papers p ON p.id = t.paper "
                             "JOIN sources s ON s.id = p.source WHERE s.path = ?1 AND t.page = ?2"))
        , updateBody(db.prepare("UPDATE texts SET body = ?2 WHERE id = ?1"))
        , match(db.prepare("SELECT rowid, hits(words) FROM words WHERE words MATCH ?1"))
        , result(db.prepare("SELECT t.page, t.body, p.name, p.kind, p.category, p.path FROM texts t "
                            "JOIN papers p ON p.id = t.paper WHERE t.id = ?1"))
    {
    }

    sql::Statement sourceId, source, insertSource, updateSource, markComplete, deleteSource, insertPaper, rowsOfSource,
        deleteTexts, deletePapers, lastTextId, insertText, insertWords, deleteWords, pageRow, updateBody, match, result;
};

PaperDatabase::PaperDatabase(const QString &file, Role role)
    : m_file(file)
    , m_role(role)
{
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
    registerTokenizer(m_db->handle());
    registerHitCount(m_db->handle());
}

void PaperDatabase::check()
{
    if (m_db->scalar("SELECT count(*) FROM sqlite_master") == 0) {
        createSchema();
        return;
    }
    const bool ours =
        m_db->scalar("PRAGMA application_id") == ApplicationId && m_db->scalar("PRAGMA user_version") == SchemaVersion;
    sql::Statement quickCheck = m_db->prepare("PRAGMA quick_check");
    const bool whole = quickCheck.step() && quickCheck.utf8(0) == "ok";
    if (!ours || !whole)
        throw sql::DatabaseDamaged("the paper index " + m_file.toStdString() + " is damaged or not ours", 0);
    m_db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
}

void PaperDatabase::createSchema()
{
    m_db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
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
    sql::Statement all = m_db->prepare("SELECT path, kind, size, modified, complete, name, category FROM sources");
    while (all.step()) {
        stored[all.text(0)] = {
            Kind(all.integer(1)), all.integer(2), all.integer(3), all.integer(4) != 0, all.text(5), all.text(6)};
    }
    return stored;
}

std::optional<StoredSource> PaperDatabase::source(const QString &path)
{
    sql::Statement &find = m_statements->source;
    find.bind(1, path);
    std::optional<StoredSource> stored;
    if (find.step()) {
        stored = StoredSource {
            Kind(find.integer(0)), find.integer(1), find.integer(2), find.integer(3) != 0, find.text(4), find.text(5)};
    }
    find.reset();
    return stored;
}

std::int64_t PaperDatabase::sourceId(const QString &path)
{
    sql::Statement &find = m_statements->sourceId;
    find.bind(1, path);
    const std::int64_t id = find.step() ? find.integer(0) : 0;
    find.reset();
    return id;
}

void PaperDatabase::put(const Source &source, const std::vector<PaperText> &papers, bool complete)
{
    std::int64_t id = sourceId(source.path);
    if (id != 0) {
        removeRows(id);
        m_statements->updateSource.bind(1, id);
    } else {
        m_statements->insertSource.bind(1, source.path);
    }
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
        rows.push_back({0, paperId, 0, paper.name, &paper.text});
        for (size_t page = 0; page < paper.pages.size(); ++page)
            rows.push_back({0, paperId, int(page + 1), {}, &paper.pages[page]});
    }
    std::int64_t textId = nextTextId(source.modified) + std::int64_t(rows.size());
    for (Row &row : rows)
        row.id = --textId;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        insertText(row->id, row->paper, row->page, row->title, *row->body);
}

std::int64_t PaperDatabase::nextTextId(std::int64_t modified)
{
    const std::int64_t second = std::clamp<std::int64_t>(modified / 1000, 0, LatestSecond);
    const std::int64_t first = second << RowsPerSecondBits;
    sql::Statement &last = m_statements->lastTextId;
    last.bind(1, first).bind(2, first + (std::int64_t(1) << RowsPerSecondBits));
    const std::int64_t found = last.step() ? last.integer(0) : 0; // nothing there reads as 0
    last.reset();
    return found >= first ? found + 1 : first;
}

void PaperDatabase::insertText(
    std::int64_t id, std::int64_t paperId, int page, const QString &title, const std::string &body)
{
    m_statements->insertText.bind(1, id).bind(2, paperId).bind(3, std::int64_t(page)).bindBlob(4, packed(body));
    m_statements->insertText.run();
    m_statements->insertWords.bind(1, id).bind(2, std::string_view(body)).bind(3, title);
    m_statements->insertWords.run();
}

void PaperDatabase::removeText(std::int64_t textId, const QString &title, const std::string &body)
{
    // The full-text table keeps no copy of the text: it is told what the row held.
    m_statements->deleteWords.bind(1, textId).bind(2, std::string_view(body)).bind(3, title);
    m_statements->deleteWords.run();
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
    if (old == text)
        return false;
    removeText(id, {}, old);
    m_statements->insertWords.bind(1, id).bind(2, std::string_view(text)).bind(3, QString());
    m_statements->insertWords.run();
    m_statements->updateBody.bind(1, id).bindBlob(2, packed(text));
    m_statements->updateBody.run();
    return true;
}

void PaperDatabase::markComplete(const QString &path)
{
    m_statements->markComplete.bind(1, path);
    m_statements->markComplete.run();
}

void PaperDatabase::remove(const QString &path)
{
    const std::int64_t id = sourceId(path);
    if (id == 0)
        return;
    removeRows(id);
    m_statements->deleteSource.bind(1, id);
    m_statements->deleteSource.run();
}

void PaperDatabase::begin()
{
    m_db->exec("BEGIN IMMEDIATE");
}

void PaperDatabase::commit()
{
    m_db->exec("COMMIT");
}

void PaperDatabase::rollback()
{
    if (!sqlite3_get_autocommit(m_db->handle()))
        m_db->exec("ROLLBACK");
}

void PaperDatabase::optimize()
{
    m_db->exec("INSERT INTO words(words) VALUES('optimize')");
    m_db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

std::vector<SearchResult> PaperDatabase::search(const QString &words, std::size_t limit)
{
    const Query query = parseQuery(words);
    if (query.empty())
        return {};
    std::vector<Candidate> candidates;
    sql::Statement &match = m_statements->match;
    match.bind(1, matchExpression(query));
    while (match.step()) {
        const std::int64_t hits = match.integer(1);
        candidates.push_back({match.integer(0), int(hits >> 32), int(hits & 0xFFFFFFFF)});
    }
    match.reset();
    // Only the best need an order; more are sorted when titles cached twice were left out.
    size_t sorted = 0;
    const auto sortNext = [&](size_t count) {
        const size_t end = std::min(candidates.size(), sorted + count);
        std::partial_sort(
            candidates.begin() + qsizetype(sorted), candidates.begin() + qsizetype(end), candidates.end(), better);
        sorted = end;
    };
    sortNext(limit == 0 ? candidates.size() : limit + PresortedSpare);

    std::vector<SearchResult> results;
    QSet<QString> catalogPaths; // a title cached in two lists is one result
    for (size_t next = 0; next < candidates.size(); ++next) {
        if (limit != 0 && results.size() >= limit)
            break;
        if (next == sorted)
            sortNext(limit);
        const Candidate &candidate = candidates[next];
        sql::Statement &row = m_statements->result;
        row.bind(1, candidate.id);
        if (!row.step()) {
            row.reset();
            continue;
        }
        SearchResult result;
        result.page = int(row.integer(0));
        const std::string body = unpacked(row.blob(1));
        result.name = row.text(2);
        result.kind = Kind(row.integer(3));
        result.category = row.text(4);
        result.path = row.text(5);
        row.reset();
        result.titleHits = candidate.titleHits;
        result.textHits = candidate.textHits;
        if (result.kind == Kind::Catalog) {
            if (catalogPaths.contains(result.path))
                continue;
            catalogPaths.insert(result.path);
        }
        const std::string title = candidate.textHits > 0 ? std::string() : result.name.toStdString();
        const std::string &shown = candidate.textHits > 0 ? body : title;
        result.snippet = snippetOf(shown, hitsIn(shown, query, snippetReach(SnippetChars)), SnippetChars);
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace search
