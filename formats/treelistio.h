// Tree-list files on disk: a document read whole and checked, or written in one step.
#pragma once

#include "formats/treelistformat.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace treelist {

// The checked content of a file. With expectedColumns, a file of another column count is
// rejected. Fails with "Cannot read file ..." or the parser's "Invalid stream format: ...".
ParseResult readFile(const QString &fileName, std::optional<std::uint32_t> expectedColumns);

// Replaces the file atomically. Throws files::FileError naming the file when it cannot be
// written, also when the document is too large for the format.
void writeFile(const QString &fileName, const Document &document);

} // namespace treelist
