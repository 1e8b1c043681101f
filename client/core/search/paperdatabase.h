// The paper index as it is stored: one SQLite file in the installation's data/ folder. For each
// source file it holds the papers the file gives, and for each paper its title and its text,
// page by page for a movie, in a full-text table cut by our tokenizer. The text itself is kept
// compressed beside it, for snippets and for taking a page out again.
//
// One object per thread. A writer opens the file with its checks: a file that is damaged, of
// another schema version or no index at all is replaced by an empty index, and nothing else
// is touched. Readers only search.
#pragma once

#include "client/core/search/papersources.h"
#include "client/core/search/snippet.h"
#include "client/core/search/textpacking.h"
#include "client/core/sql/sqlite.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace search {

// The schema this client writes; a file of any other version is rebuilt.
inline constexpr int SchemaVersion = 4;

// A paper with its text, as a source gives it.
struct PaperText {
    QString name;
    QString path; // the file, or for a catalog title the paper's full name
    QString category;
    std::string text; // a document's text (UTF-8), shown with its name
    std::vector<std::string> pages; // a movie's pages, page 1 first
};

// What the index holds of a source.
struct StoredSource {
    Kind kind = Kind::Document;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    bool complete = true; // false: some pages still wait for their recognition
    QString name, category; // as the source named them when indexed
    // Seconds since the epoch before which recognition is not tried again: some page of it ran
    // over its budget. 0 when it may be tried at once.
    std::int64_t retryAfter = 0;
};

struct SearchResult {
    QString name;
    Kind kind = Kind::Document;
    int page = 0; // 0 when not a movie's page
    std::int64_t row = 0; // where its text is, for its snippet
    QString path;
    QString category;
    int titleHits = 0, textHits = 0;
};

class TextMatch;

// A row that the query stands in: what a search finds before the row is read.
struct FoundRow {
    std::int64_t id;
    int titleHits, textHits;
};

class PaperDatabase {
public:
    enum class Role { Writer, Reader };
    // A reader of a file that is not there yet throws DatabaseError; a writer makes it.
    PaperDatabase(const QString &file, Role role);
    ~PaperDatabase();

    // The writer found the file damaged, outdated or foreign and started an empty index.
    bool rebuilt() const { return m_rebuilt; }
    // The writer replaces the file by an empty index.
    void rebuild();

    std::map<QString, StoredSource> sources();
    std::optional<StoredSource> source(const QString &path);
    // Replaces whatever the index held of the source by these papers.
    void put(const Source &source, const std::vector<PaperText> &papers, bool complete);
    // One page of a movie source read again, now with its recognized text; false when the
    // index held that text already or holds no such page.
    bool putPage(const QString &path, int page, const std::string &text);
    void markComplete(const QString &path);
    // Recognition ended, but some page could not be read in full: tried again after that time
    // (seconds since the epoch).
    void markForRetry(const QString &path, std::int64_t after);
    void remove(const QString &path);

    void begin();
    void commit();
    void rollback();
    // Merges the full-text table into its most compact form and gives the pages it freed back.
    void optimize();

    // The best results for the words, best first: title hits before text hits, more hits before
    // fewer (up to MaxCount), newer before older; limit 0 gives all.
    std::vector<SearchResult> search(const QString &words, std::size_t limit);
    // The same in two steps, for a list that reads only the rows it shows: the rows, best first,
    // then what one of them is (nothing when it has gone since).
    std::vector<FoundRow> find(const QString &words, std::size_t limit);
    std::optional<SearchResult> describe(const FoundRow &found);
    // The piece of a result's text, or of its name when only the name holds the words, around
    // the first of the words, with each of them marked. Made apart from the search, so that a
    // list makes only the snippets it shows.
    Snippet snippet(const SearchResult &result, const QString &words);

private:
    struct Statements;
    void open();
    void check();
    void createSchema();
    void prepare();
    std::int64_t sourceId(const QString &path);
    void removeRows(std::int64_t sourceId);
    void removeText(std::int64_t textId, const QString &title, const std::string &body);
    std::int64_t firstTextId(std::int64_t modified, std::int64_t rows);
    void insertText(std::int64_t id, std::int64_t paperId, int page, const QString &title, const std::string &body);
    void insertWords(std::int64_t textId, const QString &title, const std::string &body);
    std::string unpacked(const QByteArray &packed);
    void forgetPapersWhenChanged();
    std::optional<SearchResult> describeRow(const FoundRow &found); // with the papers known current
    std::vector<FoundRow> countedRows(const std::string &expression, int phrases);
    template <typename More> bool newestRows(sql::Statement &rows, const std::string &expression, More more);
    int hitsOfRow(const std::string &expression, std::int64_t id);
    std::vector<FoundRow> textsWithAllWords(const TextMatch &match);
    std::vector<FoundRow> textCandidates(
        const Query &query, std::size_t wanted, const std::unordered_set<std::int64_t> &titled);

    const QString m_file;
    const Role m_role;
    bool m_rebuilt = false;
    std::unique_ptr<sql::Connection> m_db;
    std::unique_ptr<Statements> m_statements;
    TextPacker m_packer;
    // Papers of results, known from searches before while the file has not changed.
    struct Paper {
        QString name;
        Kind kind;
        QString category, path;
    };
    std::unordered_map<std::int64_t, Paper> m_papers;
    std::int64_t m_papersVersion = -1;
};

} // namespace search
