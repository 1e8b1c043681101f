#include "client/core/search/papersearch.h"

#include <sys/stat.h>

namespace search {

PaperSearch::PaperSearch(const Places &places)
    : m_file(places.installation.paperIndexFile())
{
}

PaperSearch::~PaperSearch() = default;

bool PaperSearch::connect()
{
    struct stat file { };
    if (::stat(m_file.toUtf8().constData(), &file) != 0) {
        m_db.reset();
        return false;
    }
    if (m_db && file.st_dev == m_device && file.st_ino == m_inode)
        return true;
    // A rebuilt index is a new file: the old connection would still read the old one.
    m_db.reset();
    try {
        m_db = std::make_unique<PaperDatabase>(m_file, PaperDatabase::Role::Reader);
    } catch (const sql::DatabaseError &) {
        return false;
    }
    m_device = file.st_dev;
    m_inode = file.st_ino;
    return true;
}

// Runs a read of the index; what it gives when there is no index to read.
template <typename Read, typename Result> Result PaperSearch::reading(Read read, Result none)
{
    if (!connect())
        return none;
    try {
        return read(*m_db);
    } catch (const sql::DatabaseError &) {
        m_db.reset(); // being rebuilt, or not made yet: the next read looks again
        return none;
    }
}

std::vector<SearchResult> PaperSearch::find(const QString &words, std::size_t limit)
{
    return reading([&](PaperDatabase &db) { return db.search(words, limit); }, std::vector<SearchResult>());
}

std::vector<FoundRow> PaperSearch::findRows(const QString &words, std::size_t limit)
{
    return reading([&](PaperDatabase &db) { return db.find(words, limit); }, std::vector<FoundRow>());
}

std::optional<SearchResult> PaperSearch::describe(const FoundRow &found)
{
    return reading([&](PaperDatabase &db) { return db.describe(found); }, std::optional<SearchResult>());
}

Snippet PaperSearch::snippet(const SearchResult &result, const QString &words)
{
    return reading([&](PaperDatabase &db) { return db.snippet(result, words); }, Snippet());
}

} // namespace search
