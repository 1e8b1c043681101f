// Searching the paper index from one thread, the window's say: short reads that never wait
// for the indexing, on a connection that follows the file when it is rebuilt.
#pragma once

#include "client/core/search/paperdatabase.h"
#include "client/core/search/papersources.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace search {

class PaperSearch {
public:
    explicit PaperSearch(const Places &places);
    ~PaperSearch();

    // The best results for the words (blank-separated, all required), best first; limit 0
    // gives all. Nothing while there is no index yet.
    std::vector<SearchResult> find(const QString &words, std::size_t limit = 200);
    // The same in two steps, for a list that reads only the rows it shows: the rows found, then
    // what one of them is (nothing when it, or the index, has gone since).
    std::vector<FoundRow> findRows(const QString &words, std::size_t limit);
    std::optional<SearchResult> describe(const FoundRow &found);
    // The snippet of a result found for the words; empty when the index has gone since.
    Snippet snippet(const SearchResult &result, const QString &words);

private:
    bool connect();
    template <typename Read, typename Result> Result reading(Read read, Result none);

    QString m_file;
    std::unique_ptr<PaperDatabase> m_db;
    unsigned long long m_device = 0, m_inode = 0;
};

} // namespace search
