/*
 * Searches the catalog's cached list pages without the network. cacheFiles gives the files in
 * order, newest list first, and findCachedTitles parses each one's papers. It keeps those whose
 * display name holds every word and stops at the limit.
 */
#include "client/core/search/cachedtitles.h"

#include "common/files.h"
#include "common/gbk.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <set>

namespace search {

namespace {

QStringList cacheFiles(const core::Installation &installation)
{
    // The newest list cache comes first, so when a paper appears in two files, its entry there is
    // the one kept; the other files follow sorted by name.
    QStringList files {installation.newestListCache()};
    const QDir lists(installation.listCacheDir());
    for (const QString &name : lists.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name))
        files << lists.filePath(name);
    return files;
}

} // namespace

std::vector<formats::TShiTiNode> findCachedTitles(
    const core::Installation &installation, const std::string &words, std::size_t limit)
{
    const QStringList wanted = gbk::toQString(words).split(' ', Qt::SkipEmptyParts);
    std::vector<formats::TShiTiNode> found;
    if (wanted.isEmpty())
        return found;
    std::set<std::string> seen;
    for (const QString &file : cacheFiles(installation)) {
        const std::optional<std::string> page = files::readFile(file);
        if (!page)
            continue;
        for (formats::TShiTiNode &entry : formats::ParsePage(*page)) {
            // Checked before each entry, so a limit of 0 returns nothing.
            if (found.size() >= limit)
                return found;
            const QString name = gbk::toQString(entry.ShiTiName);
            const bool matches = std::all_of(wanted.begin(), wanted.end(),
                [&](const QString &word) { return name.contains(word, Qt::CaseInsensitive); });
            if (matches && !seen.count(entry.ShiTiFullName)) {
                seen.insert(entry.ShiTiFullName);
                found.push_back(std::move(entry));
            }
        }
    }
    return found;
}

} // namespace search
