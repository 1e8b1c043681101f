// Feeds arbitrary bytes to the tree-list parser, once as they are and once with the length field
// made right so that the fuzzer reaches past the header. Whatever the parser accepts must
// serialize to a file that parses again and serializes to the same bytes.
#include "treelistformat.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void parseAndRewrite(std::string_view bytes)
{
    using namespace shell::treelist;
    const ParseResult parsed = Parse(bytes, std::nullopt);
    if (!parsed.document)
        return;
    const std::string written = Serialize(*parsed.document);
    const ParseResult reread = Parse(written, parsed.document->columnCount);
    if (!reread.document || Serialize(*reread.document) != written)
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
