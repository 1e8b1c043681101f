// Whole-file reads and writes. Every file the programs write goes through
// writeFileAtomically, so no reader ever sees it half-written.
#pragma once

#include "common/failure.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace files {

// A file that could not be written or read; what() names the file and the cause.
class FileError : public failure::Error {
public:
    using failure::Error::Error;
    static FileError cannotRead(const QString &path, const std::string &cause = {});
    static FileError cannotWrite(const QString &path, const std::string &cause = {});
};

// Writes bytes to a temporary file beside path and renames it into place.
// Throws FileError naming the file when any step fails; the old file then stays.
// Temporary files that earlier saves of path left behind ("<name>.XXXXXX", older
// than a minute) are removed after a save.
void writeFileAtomically(const QString &path, std::string_view bytes);

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> readFile(const QString &path);

// Moves a file that cannot be read out of the way of the next save, beside itself, under a name
// that says so and when: "downedlist.dat" becomes "downedlist.dat.damaged-20261214-153000" (a
// "-2", "-3" … follows when that name is taken). The file is renamed, never copied or deleted.
// Gives the new path; throws FileError (WriteFailed) when it cannot be moved, and then it stays
// where it was.
QString setAside(const QString &path, const QDateTime &when);

// Why bytes more bytes do not fit on the disk that holds path (a file or folder): a text naming
// the free space and the need. Nothing when they fit or the free space cannot be told.
std::optional<std::string> spaceShortage(const QString &path, std::int64_t bytes);

// True when a name that came from the site (GBK) may become a file name inside a folder: not
// empty, not "." or "..", no directory separator ("/" or "\\"), no control character. Whatever else a name
// holds stays inside the folder it is meant for.
bool isPlainName(std::string_view name);

} // namespace files
