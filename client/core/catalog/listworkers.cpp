/*
 * Runs list work on threads of its own through workers::Start: TDownWeb fetches one page, either
 * straight into the list or through data/newweb.dat, and TUpdateWeb fetches category first pages
 * into their cache files. Parsed entries reach the paper list only through workers::handOff, batch
 * by batch. Each batch checks that the PaperListFill still exists and that its fill is still
 * current. The first batch opens a fill for the target's number, and the last ends it with the cut
 * flag, so a list replaced meanwhile stops the batches.
 */
#include "client/core/catalog/listworkers.h"

#include "client/core/global.h"
#include "client/core/setaside.h"
#include "common/files.h"
#include "common/gbk.h"
#include "common/http.h"
#include "formats/siteaddresses.h"

#include <QFileInfo>

#include <algorithm>
#include <span>

namespace catalog {

namespace {

constexpr std::string_view kSearchWords = "keyword=";

http::Options transferOptions(const workers::StopFlag &stop)
{
    http::Options options;
    options.cancel = &stop;
    return options;
}

} // namespace

std::optional<std::string> readCache(const QString &path)
{
    std::optional<std::string> text = files::readFile(path);
    if (!text && QFileInfo::exists(path))
        core::SetAsideFiles::instance().setAside(core::KeptFile::ListCache, path, "it cannot be read");
    return text;
}

std::string wireAddress(const std::string &address)
{
    const std::size_t query = address.find('?');
    const std::size_t words = query == std::string::npos ? query : address.find(kSearchWords, query);
    if (words == std::string::npos)
        return address;
    const std::size_t start = words + kSearchWords.size();
    return address.substr(0, start) + http::percentEncode(std::string_view(address).substr(start));
}

// The first batch comes with the emptying of the list, so the list is never seen empty between.
void showPageOnGuiThread(const std::string &page, const PaperListTarget &target)
{
    // At most kMaxPaperRows entries are taken; cut tells whether the page held more.
    const formats::ParsedPage parsed = formats::ParsePage(page, kMaxPaperRows);
    showEntriesOnGuiThread(parsed.entries, parsed.cut, target);
}

void showEntriesOnGuiThread(std::span<const formats::TShiTiNode> entries, bool cut, const PaperListTarget &target)
{
    // fill is the token begin gives back, passed to every later append and to end.
    unsigned fill = 0;
    std::size_t at = 0;
    bool current = true;
    // With a batch size of 100, 250 entries go as batches of 100, 100 and 50. Empty entries still
    // make one empty batch that is first and last, so the list is emptied and ended.
    while (current) {
        const std::span<const formats::TShiTiNode> batch =
            entries.subspan(at, std::min(kPaperRowsPerBatch, entries.size() - at));
        const bool first = at == 0;
        at += batch.size();
        const bool last = at == entries.size();
        // Cleared before the hand-off, so a list that is gone leaves it false and ends the loop.
        current = false;
        // The lambda takes locals by reference, which holds only because each hand-off is waited
        // for.
        workers::handOff([&] {
            if (!target.list)
                return;
            if (first)
                fill = target.list->begin(target.asked);
            current = target.list->append(fill, batch);
            if (current && last)
                target.list->end(fill, cut);
        });
        // Stops once append reports the fill is no longer current, or after the last batch.
        current = current && !last;
    }
}

void showCacheFile(QString path, PaperListTarget target)
{
    // The stop flag is ignored: a cache read runs to its end.
    workers::Start([path = std::move(path), target = std::move(target)](const workers::StopFlag &) {
        showPageOnGuiThread(readCache(path).value_or(std::string()), target);
    });
}

TDownWeb::TDownWeb(std::string address, bool cache, core::Installation installation, PaperListTarget target,
    std::function<void()> failed)
    : m_address(std::move(address))
    , m_cache(cache)
    , m_installation(std::move(installation))
    , m_target(std::move(target))
    , m_failed(std::move(failed))
{
}

void TDownWeb::Start(std::string address, bool cache, core::Installation installation, PaperListTarget target,
    std::function<void()> failed)
{
    workers::Start([worker = TDownWeb(std::move(address), cache, std::move(installation), std::move(target),
                        std::move(failed))](const workers::StopFlag &stop) mutable { worker.execute(stop); });
}

void TDownWeb::startAfterCache(std::string address, core::Installation installation, PaperListTarget target)
{
    workers::Start([worker = TDownWeb(std::move(address), true, std::move(installation), std::move(target))](
                       const workers::StopFlag &stop) mutable {
        // A missing or unreadable cache shows nothing at first; execute then fetches and shows the
        // file.
        if (const std::optional<std::string> cached =
                readCache(worker.m_installation.listFile(core::listfiles::NewWeb)))
            showPageOnGuiThread(*cached, worker.m_target);
        worker.execute(stop);
    });
}

void TDownWeb::execute(const workers::StopFlag &stop)
{
    std::string page = GetPage(m_cache, stop);
    // An empty body counts as a failure only without the cache and when failed is given; otherwise
    // the empty page is shown as an empty list.
    if (!m_cache && page.empty() && m_failed) {
        workers::handOff(m_failed);
        return;
    }
    if (m_cache) {
        // With the cache, GetPage's result is always empty, so the page is read from the file
        // after the fetch; an unreadable file leaves the list untouched.
        const std::optional<std::string> cached = readCache(m_installation.listFile(core::listfiles::NewWeb));
        if (!cached)
            return;
        page = *cached;
    }
    showPageOnGuiThread(page, m_target);
}

std::string TDownWeb::GetPage(bool toFile, const workers::StopFlag &stop)
{
    try {
        if (!toFile)
            return http::get(wireAddress(m_address), transferOptions(stop));
        const QString cache = m_installation.listFile(core::listfiles::NewWeb);
        // A file that may not be written is not fetched into, and the old cache is shown.
        if (core::SetAsideFiles::instance().mayWrite(cache))
            http::getToFile(wireAddress(m_address), cache, transferOptions(stop));
    } catch (const http::Error &) {
        // A failed fetch leaves the list to the cache, or empties it for a search.
    }
    return {};
}

TUpdateWeb::TUpdateWeb(std::string categoryPath, std::vector<std::string> leafPaths, std::string listBase,
    core::Installation installation, PaperListTarget target, std::function<void()> ended)
    : m_categoryPath(std::move(categoryPath))
    , m_leafPaths(std::move(leafPaths))
    , m_listBase(std::move(listBase))
    , m_installation(std::move(installation))
    , m_target(std::move(target))
    , m_ended(std::move(ended))
{
}

void TUpdateWeb::Start(std::string categoryPath, std::vector<std::string> leafPaths, std::string listBase,
    core::Installation installation, PaperListTarget target, std::function<void()> ended)
{
    workers::Start([worker = TUpdateWeb(std::move(categoryPath), std::move(leafPaths), std::move(listBase),
                        std::move(installation), std::move(target), std::move(ended))](
                       const workers::StopFlag &stop) mutable { worker.execute(stop); });
}

void TUpdateWeb::execute(const workers::StopFlag &stop)
{
    if (m_categoryPath.empty()) {
        for (const std::string &path : m_leafPaths) {
            // Stopped between leaves, the worker returns without running m_ended.
            if (stop)
                return;
            RefreshCategory(firstListPage(path), path, stop);
        }
        if (m_ended)
            workers::handOff(m_ended);
        return;
    }
    // A failed refresh shows nothing, and the list keeps what it had.
    if (!RefreshCategory(firstListPage(m_categoryPath), m_categoryPath, stop))
        return;
    // The cache is read back after the fetch, and an unreadable file shows an empty list.
    showPageOnGuiThread(readCache(m_installation.listCacheFile(m_categoryPath)).value_or(std::string()), m_target);
}

bool TUpdateWeb::RefreshCategory(
    const std::string &address, const std::string &categoryPath, const workers::StopFlag &stop)
{
    const QString cache = m_installation.listCacheFile(categoryPath);
    // Nothing is fetched into a file that may not be written.
    if (!core::SetAsideFiles::instance().mayWrite(cache))
        return false;
    try {
        http::getToFile(address, cache, transferOptions(stop));
        return true;
    } catch (const http::Error &) {
        return false;
    }
}

std::string TUpdateWeb::firstListPage(const std::string &categoryPath) const
{
    return m_listBase + categoryPath + std::string(formats::kCategoryListPage);
}

} // namespace catalog
