/*
 * Writes a grid to a tree-list file and reads one back into a grid; reading a file the client
 * keeps sets a rejected one aside.
 */
#include "client/core/treelistfile.h"

#include "formats/treelistio.h"

#include <QFileInfo>

namespace core {

void WriteTreeListFile(const GridModel &grid, const QString &fileName)
{
    treelist::writeFile(
        fileName, treelist::fromRows(std::uint32_t(grid.columns()), grid.rootStateMask(), grid.snapshotRows()));
}

TreeListReadResult ReadTreeListFile(GridModel &grid, const QString &fileName)
{
    // The grid is emptied and given the plain mask first, so any failure below leaves it empty.
    grid.clear();
    grid.setRootStateMask(treelist::kPlainMask);
    treelist::ParseResult parsed = treelist::readFile(fileName, std::uint32_t(grid.columns()));
    if (!parsed.document)
        return {std::move(parsed.error)};
    grid.setRootStateMask(parsed.document->rootStateMask);
    grid.replaceRows(treelist::toRows(std::move(*parsed.document)));
    return {};
}

void readKeptTreeListFile(GridModel &grid, const QString &fileName, KeptFile kept)
{
    // A missing file is not damage: nothing is set aside.
    if (!QFileInfo::exists(fileName)) {
        grid.clear();
        grid.setRootStateMask(treelist::kPlainMask);
        return;
    }
    if (const TreeListReadResult read = ReadTreeListFile(grid, fileName); !read.ok())
        SetAsideFiles::instance().setAside(kept, fileName, read.error);
}

} // namespace core
