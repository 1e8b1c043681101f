// Writes a few well-formed tree-list files into a folder, as the fuzzer's starting corpus.
#include "formats/treelistformat.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using treelist::Document;
using treelist::Node;

// A row names a record by index and its parent by row index, with -1 for a top-level row; every
// other field keeps its default.
Node row(std::uint32_t record, std::ptrdiff_t parent)
{
    Node node;
    node.record = record;
    node.parent = parent;
    return node;
}

Document flatList()
{
    Document document;
    document.columnCount = 3;
    // The second record holds two cells, while the document has three columns.
    document.records = {{std::string("\0\0\1\0icon", 8), "name", "12 KB"}, {"", "second"}};
    document.nodes = {row(0, -1), row(1, -1)};
    document.nodes[1].height = 40;
    document.nodes[1].checkState = 1;
    return document;
}

Document tree()
{
    Document document;
    document.columnCount = 2;
    for (std::uint32_t k = 0; k < 6; ++k)
        document.records.push_back({"node " + std::to_string(k), "path/" + std::to_string(k) + "/"});
    // Parents are earlier row indices in depth-first order: row 1 under 0, rows 2 and 3 under 1,
    // row 4 back under 0, and row 5 at the top. This is the order that the tree-list fuzzer's
    // loadable check accepts.
    document.nodes = {row(0, -1), row(1, 0), row(2, 1), row(3, 1), row(4, 0), row(5, -1)};
    document.nodes[2].stateMask = 0x1008;
    return document;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: treelist_seeds FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::pair<const char *, Document> seeds[] = {{"empty", Document {}}, {"flat", flatList()}, {"tree", tree()}};
    for (const auto &[name, document] : seeds)
        std::ofstream(folder / name, std::ios::binary) << treelist::serialize(document);
    return 0;
}
