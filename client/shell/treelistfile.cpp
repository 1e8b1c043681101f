#include "treelistfile.h"

#include "files.h"

#include <stdexcept>

namespace shell {

treelist::Document ToDocument(const GridModel &grid)
{
    treelist::Document document;
    document.columnCount = std::uint32_t(grid.columns());
    document.rootStateMask = grid.rootStateMask();
    std::vector<std::ptrdiff_t> lastAtDepth; // index of the last node written at each depth
    for (GridRow &row : grid.snapshotRows()) {
        const auto index = std::ptrdiff_t(document.nodes.size());
        treelist::Node node;
        // Record and node share an index, so records stay parallel to nodes.
        node.record = std::uint32_t(index);
        // lastAtDepth[d] is the latest node at depth d. Depths 0,1,1,2 give parents -1,0,0,2. A
        // row's depth may exceed the previous row's by at most one.
        node.parent = row.depth == 0 ? -1 : lastAtDepth[size_t(row.depth) - 1];
        node.stateMask = row.stateMask;
        node.checkState = row.checkState;
        node.height = row.height;
        // Truncating drops entries of closed branches, so a later deeper row cannot attach to
        // them.
        lastAtDepth.resize(size_t(row.depth));
        lastAtDepth.push_back(index);
        document.nodes.push_back(node);
        document.records.push_back(std::move(row.cells));
    }
    return document;
}

std::vector<GridRow> ToGridRows(treelist::Document document)
{
    std::vector<GridRow> rows;
    std::vector<int> depths; // depth of each node so far; parents come first
    for (const treelist::Node &node : document.nodes) {
        // A parent's depth is already known because its index is lower.
        const int depth = node.parent < 0 ? 0 : depths[size_t(node.parent)] + 1;
        depths.push_back(depth);
        rows.push_back({depth, std::move(document.records[node.record]), node.stateMask, node.checkState, node.height});
    }
    return rows;
}

void WriteTreeListFile(const GridModel &grid, const QString &fileName)
{
    std::string bytes;
    try {
        bytes = treelist::Serialize(ToDocument(grid));
    } catch (const std::length_error &tooLarge) {
        throw files::FileError("Cannot write file " + fileName.toStdString() + ": " + tooLarge.what());
    }
    files::writeFileAtomically(fileName, bytes);
}

treelist::ParseResult ReadTreeListDocument(const QString &fileName, std::optional<std::uint32_t> expectedColumns)
{
    const std::optional<std::string> bytes = files::readFile(fileName);
    if (!bytes)
        return {std::nullopt, "Cannot read file " + fileName.toStdString()};
    return treelist::Parse(*bytes, expectedColumns);
}

TreeListReadResult ReadTreeListFile(GridModel &grid, const QString &fileName)
{
    // Clearing first leaves the grid empty with a plain root when reading or parsing fails.
    grid.clear();
    grid.setRootStateMask(treelist::kPlainMask);
    treelist::ParseResult parsed = ReadTreeListDocument(fileName, std::uint32_t(grid.columns()));
    if (!parsed.document)
        return {std::move(parsed.error)};
    grid.setRootStateMask(parsed.document->rootStateMask);
    grid.replaceRows(ToGridRows(std::move(*parsed.document)));
    return {};
}

} // namespace shell
