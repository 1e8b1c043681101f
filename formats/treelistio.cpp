/*
 * Adds disk access around parse and serialize: reading reports failures in a ParseResult, and
 * writing turns a size error into files::FileError before replacing the file in one step.
 */
#include "formats/treelistio.h"

#include "common/files.h"

#include <stdexcept>

namespace treelist {

ParseResult readFile(const QString &fileName, std::optional<std::uint32_t> expectedColumns)
{
    const std::optional<std::string> bytes = files::readFile(fileName);
    if (!bytes)
        return {std::nullopt, "Cannot read file " + fileName.toStdString()};
    return parse(*bytes, expectedColumns);
}

void writeFile(const QString &fileName, const Document &document)
{
    std::string bytes;
    // Serializing first leaves the existing file untouched when the document is too large.
    try {
        bytes = serialize(document);
    } catch (const std::length_error &tooLarge) {
        throw files::FileError::cannotWrite(fileName, tooLarge.what());
    }
    files::writeFileAtomically(fileName, bytes);
}

} // namespace treelist
