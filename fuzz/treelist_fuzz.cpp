// Feeds arbitrary bytes to the tree-list parser, once as they are and once with the length field
// made right so that the fuzzer reaches past the header. Whatever the parser accepts must hold
// what loading a grid relies on (each row names its own existing record, rows come depth first)
// and must serialize to a file that parses again and serializes to the same bytes.
#include "formats/treelistformat.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using treelist::Document;

bool loadable(const Document &document)
{
    std::vector<bool> named(document.records.size());
    std::vector<std::ptrdiff_t> open; // the row before and its ancestors
    for (std::size_t k = 0; k < document.nodes.size(); ++k) {
        const auto &node = document.nodes[k];
        if (node.record >= named.size() || named[node.record])
            return false;
        named[node.record] = true;
        while (!open.empty() && open.back() != node.parent)
            open.pop_back();
        if (open.empty() && node.parent != -1)
            return false;
        open.push_back(std::ptrdiff_t(k));
    }
    return true;
}

void parseAndRewrite(std::string_view bytes)
{
    using namespace treelist;
    const ParseResult parsed = parse(bytes, std::nullopt);
    if (!parsed.document)
        return;
    if (!loadable(*parsed.document))
        std::abort();
    const std::string written = serialize(*parsed.document);
    const ParseResult reread = parse(written, parsed.document->columnCount);
    if (!reread.document || serialize(*reread.document) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    parseAndRewrite(bytes);
    if (size >= 8) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes[4 + i] = char(std::uint8_t(size >> (8 * i)));
        parseAndRewrite(bytes);
    }
    return 0;
}
