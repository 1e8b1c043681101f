#include "formats/scraper.h"

#include "common/gbk.h"
#include "common/textcut.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace formats {

namespace {

const std::string &entryMarker()
{
    static const std::string marker = gbk::literal("<td>名称:");
    return marker;
}

constexpr std::string_view kTitleMarker = "title=\"";
constexpr std::string_view kQuote = "\"";
constexpr std::size_t kLeastRowBytes = 256;

// textcut::pos over suffixes of one page whose starts only move forward. An answer stays valid
// for every later start up to the occurrence it found, so the page is scanned once in all,
// however often a mark is missing near the entry that asks.
class ForwardSearch {
public:
    ForwardSearch(std::string_view page, std::string_view mark)
        : m_page(page)
        , m_mark(mark)
    {
    }

    // Position of the mark in rest (a suffix of the page) from 1; 0 when absent.
    std::int64_t pos(std::string_view rest)
    {
        if (rest.empty()) // may not point into the page at all
            return 0;
        const auto start = static_cast<std::size_t>(rest.data() - m_page.data());
        const bool known = m_searched && start >= m_from && (m_found == kNone || start <= m_found);
        if (!known) {
            const std::int64_t p = textcut::pos(m_mark, rest);
            m_searched = true;
            m_from = start;
            m_found = p == 0 ? kNone : start + static_cast<std::size_t>(p - 1);
        }
        return m_found == kNone ? 0 : static_cast<std::int64_t>(m_found - start + 1);
    }

private:
    static constexpr std::size_t kNone = std::string_view::npos;
    std::string_view m_page;
    std::string_view m_mark;
    bool m_searched = false;
    std::size_t m_from = 0;
    std::size_t m_found = kNone; // offset in the page of the occurrence found from m_from
};

void fillEntry(TShiTiNode &node, std::string_view fullName)
{
    static const std::string real = gbk::literal("真");
    static const std::string mock = gbk::literal("模");
    node.ShiTiHead = textcut::byteAt(fullName, 1);
    node.ShiTiKind = textcut::byteAt(fullName, 2) == "1" ? real : mock;
    std::string_view t = fullName;
    for (int i = 0; i < 5; ++i)
        t = textcut::afterFirst(t, "_");
    node.ShiTiSize = textcut::beforeFirst(t, "_");
    node.ShiTiSize += " KB";
    t = textcut::afterFirst(t, "_");
    node.ShiTiName = textcut::beforeFirst(t, ".");
    node.ShiTiFullName = fullName;
}

} // namespace

std::vector<TShiTiNode> ParsePage(std::string_view page)
{
    return ParsePage(page, std::numeric_limits<std::size_t>::max()).entries;
}

ParsedPage ParsePage(std::string_view page, std::size_t maxEntries)
{
    const std::string &marker = entryMarker();
    const auto markerLength = static_cast<std::int64_t>(marker.size());
    ForwardSearch titles(page, kTitleMarker);
    ForwardSearch quotes(page, kQuote);
    ParsedPage parsed;
    // Rows of a list page take a few hundred bytes each; room for that many spares big pages
    // the copies of regrowing, and untouched room costs no memory.
    parsed.entries.reserve(std::min(maxEntries, page.size() / kLeastRowBytes));
    std::string_view rest = page;
    for (std::int64_t i; (i = textcut::pos(marker, rest)) > 0;) {
        if (parsed.entries.size() == maxEntries) {
            parsed.cut = true;
            break;
        }
        rest = textcut::from(rest, i + markerLength);
        std::string_view t = textcut::from(rest, titles.pos(rest) + std::int64_t(kTitleMarker.size()));
        t = textcut::left(t, quotes.pos(t) - 1);
        fillEntry(parsed.entries.emplace_back(), t);
    }
    return parsed;
}

std::string CacheFileName(std::string_view categoryPath)
{
    std::string name(categoryPath);
    std::replace(name.begin(), name.end(), '/', '_');
    return name + ".dat";
}

std::size_t CountCachedPapers(std::string_view page)
{
    constexpr std::string_view row = "<tr>";
    std::size_t count = 0;
    for (std::size_t at = page.find(row); at != std::string_view::npos; at = page.find(row, at + row.size()))
        ++count;
    return count;
}

} // namespace formats
