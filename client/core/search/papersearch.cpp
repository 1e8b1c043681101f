#include "client/core/search/papersearch.h"

#include <sys/stat.h>

namespace search {

PaperSearch::PaperSearch(const Places &places)
    : m_file(places.databaseFile())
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

std::vector<SearchResult> PaperSearch::find(const QString &words, std::size_t limit)
{
    if (!connect())
        return {};
    try {
        return m_db->search(words, limit);
    } catch (const sql::DatabaseError &) {
        m_db.reset(); // being rebuilt, or not made yet: the next search looks again
        return {};
    }
}

Snippet PaperSearch::snippet(const SearchResult &result, const QString &words)
{
    if (!connect())
        return {};
    try {
        return m_db->snippet(result, words);
    } catch (const sql::DatabaseError &) {
        m_db.reset();
        return {};
    }
}

} // namespace search
