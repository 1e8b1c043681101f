// The list-page scraper on small arbitrary pages, against a plain restatement of its rule: every
// "<td>名称:" marker starts an entry whose full name runs from the next title=" (or, without
// one, from six bytes after the marker) to the next quote, and is empty without a quote.
#include "common/gbk.h"
#include "formats/scraper.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kTitle = "title=\"";
constexpr std::size_t kLargestPage = 2048; // the restatement is quadratic

std::string_view tail(std::string_view text, std::size_t from)
{
    return from < text.size() ? text.substr(from) : std::string_view();
}

std::string_view before(std::string_view text, std::string_view mark)
{
    const std::size_t at = text.find(mark);
    return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
}

std::string_view after(std::string_view text, std::string_view mark)
{
    const std::size_t at = text.find(mark);
    return at == std::string_view::npos ? text : text.substr(at + mark.size());
}

formats::TShiTiNode entryOf(std::string_view fullName)
{
    formats::TShiTiNode node;
    node.ShiTiHead = fullName.substr(0, 1);
    node.ShiTiKind = gbk::literal(fullName.size() > 1 && fullName[1] == '1' ? "真" : "模");
    std::string_view rest = fullName;
    for (int i = 0; i < 5; ++i)
        rest = after(rest, "_");
    node.ShiTiSize = std::string(before(rest, "_")) + " KB";
    node.ShiTiName = before(after(rest, "_"), ".");
    node.ShiTiFullName = fullName;
    return node;
}

std::vector<formats::TShiTiNode> plainParse(std::string_view page)
{
    static const std::string kMarker = gbk::literal("<td>名称:");
    std::vector<formats::TShiTiNode> entries;
    for (std::size_t at = page.find(kMarker); at != std::string_view::npos;
         at = page.find(kMarker, at + kMarker.size())) {
        const std::string_view rest = page.substr(at + kMarker.size());
        const std::size_t title = rest.find(kTitle);
        const std::string_view name = tail(rest, title == std::string_view::npos ? 6 : title + kTitle.size());
        entries.push_back(entryOf(before(name, "\"")));
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kLargestPage)
        return 0;
    const std::string_view page(reinterpret_cast<const char *>(data), size);
    if (formats::ParsePage(page) != plainParse(page))
        std::abort();
    return 0;
}
