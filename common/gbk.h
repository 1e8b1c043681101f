// The one place where GBK byte text meets Unicode: widgets and the file system.
// Everything else keeps text as GBK bytes (std::string).
#pragma once

#include <QString>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace gbk {

// GBK (decoded as GB18030, its superset) bytes to a string for display.
QString toQString(std::string_view bytes);

// A string typed by the user or read from Qt into GBK bytes.
std::string fromQString(const QString &text);

// GBK bytes for a text spelled in UTF-8 in the source, such as a page marker.
std::string literal(std::string_view utf8);

// GBK bytes naming a file to the path the file system uses, and back.
QString toPath(std::string_view bytes);
std::filesystem::path toFsPath(std::string_view bytes);
std::string fromPath(const QString &path);

// The longest head of bytes that holds at most maxBytes bytes and ends between
// characters, so a cut never leaves half of a double-byte character.
std::string_view headOfAtMost(std::string_view bytes, std::size_t maxBytes);

// Equality that ignores the case of ASCII letters. Only single-byte characters
// fold: the second byte of a double-byte character may look like a letter.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace gbk
