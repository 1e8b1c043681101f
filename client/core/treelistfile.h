// Saving a grid to a tree-list file and loading it back.
#pragma once

#include "client/core/gridmodel.h"
#include "client/core/setaside.h"
#include "formats/treelistformat.h"

#include <QString>

#include <string>

namespace core {

struct TreeListReadResult {
    std::string error; // empty on success; a rejected file gives "Invalid stream format: ..."
    bool ok() const { return error.empty(); }
};

// Writes every row and column of the grid, replacing the file atomically.
// Throws files::FileError naming the file when it cannot be written.
void WriteTreeListFile(const GridModel &grid, const QString &fileName);

// Replaces the grid's rows by the file's rows and tree. On any failure (file unreadable,
// format rejected, another column count) the grid is left empty and the result says why.
TreeListReadResult ReadTreeListFile(GridModel &grid, const QString &fileName);

// Reads a list file the client keeps and rewrites. A missing file leaves the grid empty; so does
// one that cannot be read or is rejected, which is set aside first (SetAsideFiles), so that the
// next save cannot write over it. Such a file that could not be moved stays where it is, and
// SetAsideFiles::mayWrite then forbids writing it.
void readKeptTreeListFile(GridModel &grid, const QString &fileName, KeptFile kept);

} // namespace core
