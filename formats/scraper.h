// Paper entries cut out of the site's list pages, and the names of the list cache files.
// Pure functions on GBK bytes; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// One paper as a list page names it. Every field derives from the full name
// KK_C1_C2_C3_C4_SIZE_NAME.EXT.
struct TShiTiNode {
    std::string ShiTiKind; // "真" when the full name's second byte is "1", else "模"
    std::string ShiTiHead; // the full name's first byte
    std::string ShiTiName; // after the sixth "_", up to the next "."
    std::string ShiTiSize; // between the fifth and sixth "_", then " KB"
    std::string ShiTiFullName; // the full name itself

    bool operator==(const TShiTiNode &) const = default;
};

// The entries of a page in page order: one per "<td>名称:" marker, each taking the next
// title="…" attribute as its full name. Runs in time linear in the page and its entries.
std::vector<TShiTiNode> ParsePage(std::string_view page);

// The first entries of a page, at most maxEntries of them.
struct ParsedPage {
    std::vector<TShiTiNode> entries;
    bool cut = false; // the page holds more entries than were taken
};
ParsedPage ParsePage(std::string_view page, std::size_t maxEntries);

// The list cache file name of a category path: every "/" becomes "_", then ".dat".
std::string CacheFileName(std::string_view categoryPath);

// The papers a cached list page holds, as its count of "<tr>".
std::size_t CountCachedPapers(std::string_view page);

} // namespace formats
