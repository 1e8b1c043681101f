// How the site lays out its addresses: every address the programs use starts with one of the
// base addresses composed from the site host.
#pragma once

#include <string>
#include <string_view>

namespace formats {

// Base addresses of the site, each "http://" + site host + "/soft/" and so on.
// A host may carry a port ("127.0.0.1:8080"); the addresses keep it.
struct BaseAddresses {
    std::string soft;
    std::string swf;
    std::string doc;
    std::string update;
};

BaseAddresses BuildBaseAddresses(std::string_view siteHost);

// The site's list pages, below the soft base address: a category's first page after the
// category's path, the newest papers, the recommended ones, and the search page, whose keyword
// follows this query as typed (GBK).
inline constexpr std::string_view kCategoryListPage = "list_1.html";
inline constexpr std::string_view kNewestListPage = "new/index_1.html";
inline constexpr std::string_view kBestListPage = "best/index_1.html";
inline constexpr std::string_view kSearchPage = "search.asp";
inline constexpr std::string_view kSearchQuery = "?act=topic&keyword=";

// The part of an address after its last "/" (a file's name on the site): the whole text
// without "/", empty for an address ending in "/"; a query stays.
std::string LastUrlSegment(std::string_view address);

} // namespace formats
