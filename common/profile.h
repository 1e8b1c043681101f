// Profile files ("Config.ini", "version.cfg"): the Windows INI format, read and
// written with the rules the Windows programs apply to it.
//
// - GBK text; "[name]" opens a section, "key=value" lines hold the keys; lines
//   starting with ";" are comments. Section and key names match without regard
//   to the case of ASCII letters. Names and values lose leading and trailing
//   blanks (spaces and tabs). When a section header or a key repeats, the first
//   one counts.
// - Nothing is cached: every read reads the file, every write rewrites it at once
//   through files::writeFileAtomically.
// - A write keeps every other line byte for byte. A new section goes to the end
//   of the file, a new key after the last line of its section that is not blank.
//   Lines end in CR LF, LF or a lone CR, all read alike. Lines added to an
//   existing file take the ending of its first line; a new file uses CR LF.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace profile {

// The longest text value a read returns, in bytes.
inline constexpr std::size_t kMaxTextValue = 2047;

// A signed 32-bit integer in decimal, or hexadecimal after "0x", "0X" or "$",
// with an optional sign before either form ("-0x10" is -16). Anything else,
// including a number outside the signed 32-bit range ("0xFFFFFFFF" among them),
// is no number.
std::optional<std::int32_t> parseInteger(std::string_view text);

class ProfileFile {
public:
    explicit ProfileFile(QString path);

    const QString &path() const { return m_path; }

    // Reads give the default for a missing or unreadable file, section or key.
    // Text values are cut to kMaxTextValue bytes, never inside a character.
    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // A value that is no number (see parseInteger) reads as the default.
    std::int32_t readInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    // An integer: 0 is false, any other number true.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Writes create the file, the section and the key as needed. They throw
    // files::FileError naming the file when it exists but cannot be read, is
    // read-only (no write permission bit set) or cannot be replaced; the file
    // then stays as it was. A value holding a line break or a NUL byte cannot be
    // stored in a line and throws std::invalid_argument.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    // Plain decimal.
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    // "1" or "0".
    void writeBool(std::string_view section, std::string_view key, bool value);

private:
    QString m_path;
};

} // namespace profile
