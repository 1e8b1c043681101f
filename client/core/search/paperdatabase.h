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
#include "client/core/search/sqlite.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace search {

// The schema this client writes; a file of any other version is rebuilt.
inline constexpr int SchemaVersion = 1;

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
};

struct SearchResult {
    QString name;
    Kind kind = Kind::Document;
    int page = 0; // 0 when not a movie's page
    Snippet snippet;
    QString path;
    QString category;
    int titleHits = 0, textHits = 0;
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
    void remove(const QString &path);

    void begin();
    void commit();
    void rollback();
    // Merges the full-text table into its most compact form.
    void optimize();

    // The best results for the words, best first: title hits before text hits, more hits before
    // fewer, newer before older; limit 0 gives all.
    std::vector<SearchResult> search(const QString &words, std::size_t limit);

private:
    struct Statements;
    void open();
    void check();
    void createSchema();
    void prepare();
    std::int64_t sourceId(const QString &path);
    void removeRows(std::int64_t sourceId);
    void removeText(std::int64_t textId, const QString &title, const std::string &body);
    std::int64_t nextTextId(std::int64_t modified);
    void insertText(std::int64_t id, std::int64_t paperId, int page, const QString &title, const std::string &body);

    const QString m_file;
    const Role m_role;
    bool m_rebuilt = false;
    std::unique_ptr<sql::Connection> m_db;
    std::unique_ptr<Statements> m_statements;
};

} // namespace search
