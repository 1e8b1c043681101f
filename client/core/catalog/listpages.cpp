/*
 * Fetches list pages for jobs, stores them in cache files and reads them back, handing each
 * transfer a cancel flag. A cache file that exists but cannot be read is set aside through
 * SetAsideFiles, and a file that may not be written is never fetched into.
 */
#include "client/core/catalog/listpages.h"

#include "client/core/setaside.h"
#include "common/files.h"
#include "common/http.h"

#include <QFileInfo>

namespace catalog {

namespace {

constexpr std::string_view kSearchWords = "keyword=";

// Only the cancel flag is set; every other transfer option keeps its default.
http::Options transferOptions(const std::atomic_bool &cancel)
{
    http::Options options;
    options.cancel = &cancel;
    return options;
}

} // namespace

std::optional<std::string> readCache(const QString &path)
{
    std::optional<std::string> text = files::readFile(path);
    // A missing file is not set aside; only an existing one that cannot be read is.
    if (!text && QFileInfo::exists(path))
        core::SetAsideFiles::instance().setAside(core::KeptFile::ListCache, path, "it cannot be read");
    return text;
}

std::string wireAddress(const std::string &address)
{
    const std::size_t query = address.find('?');
    // "keyword=" is searched only after the '?', so a path holding the same text is never encoded.
    const std::size_t words = query == std::string::npos ? query : address.find(kSearchWords, query);
    if (words == std::string::npos)
        return address;
    const std::size_t start = words + kSearchWords.size();
    // Everything after "keyword=" to the end is encoded: for "s?a=1&keyword=AB&b=2", the text
    // "AB&b=2" is encoded as a whole.
    return address.substr(0, start) + http::percentEncode(std::string_view(address).substr(start));
}

formats::ParsedPage parseListPage(std::string_view page)
{
    return formats::ParsePage(page, kMaxPapers);
}

std::string fetchPage(const std::string &address, const std::atomic_bool &cancel)
{
    return http::get(wireAddress(address), transferOptions(cancel));
}

bool fetchToCache(const std::string &address, const QString &cacheFile, const std::atomic_bool &cancel)
{
    // A file that may not be written is not fetched into, and the cache stays as it was.
    if (!core::SetAsideFiles::instance().mayWrite(cacheFile))
        return false;
    try {
        http::getToFile(wireAddress(address), cacheFile, transferOptions(cancel));
        return true;
    } catch (const http::Error &) {
        return false; // the cache keeps what it held: the list shows that
    }
}

} // namespace catalog
