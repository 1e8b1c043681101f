// The list pages of the site and their cache, as a job reads them: a page fetched, stored in the
// cache or read back from it. Each call runs on a worker of the job runner and stops early when
// its cancel flag is set.
#pragma once

#include "client/core/installation.h"
#include "formats/scraper.h"

#include <QString>

#include <atomic>
#include <optional>
#include <string>

namespace catalog {

// The text of a cache file; nothing when it cannot be read. A file that exists but cannot be read
// is set aside (core::SetAsideFiles); one that could not be moved is not fetched into again.
std::optional<std::string> readCache(const QString &path);

// The address as it goes on the wire: the search words after "keyword=" percent-encoded as
// GBK bytes, so every character arrives as typed. Other addresses are unchanged.
std::string wireAddress(const std::string &address);

// The most papers one list page brings into the list. A page of the site lists tens of papers;
// whatever a page holds beyond this is left out, so that no page can hold up the window or fill
// the memory, and the view says so.
constexpr std::size_t kMaxPapers = 5000;

// The papers of a page, at most kMaxPapers of them.
formats::ParsedPage parseListPage(std::string_view page);

// Fetches the page at address. Throws http::Error when the site cannot give it.
std::string fetchPage(const std::string &address, const std::atomic_bool &cancel);
// Stores the body of address in the cache file; false, the file as it was, when the fetch failed
// or the file may not be written.
bool fetchToCache(const std::string &address, const QString &cacheFile, const std::atomic_bool &cancel);

} // namespace catalog
