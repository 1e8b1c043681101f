/*
 * Reads and rewrites INI profile files by cutting the whole text into lines and searching them
 * anew on every call. Document views the text and records each line's offsets. value() finds the
 * first matching section and then the first matching key in it. withValue() builds a new string
 * that changes or adds one line and keeps every other byte. ProfileFile reads fall back to the
 * default; writes check the value, read the old text and pass the rebuilt text to
 * files::writeFileAtomically.
 */
#include "common/profile.h"

#include "common/files.h"
#include "common/gbk.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace profile {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The name of a section header "[name]"; the last "]" closes it, because the
// second byte of a GBK character may be a "]".
std::optional<std::string_view> sectionName(std::string_view line)
{
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    const std::size_t close = text.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // The name lies between the "[" and the last "]", trimmed; bytes after that "]" are ignored,
    // so "[ Main ] x" names "Main".
    return trimmed(text.substr(1, close - 1));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

std::optional<Entry> entry(std::string_view line)
{
    const std::string_view text = trimmed(line);
    // The key ends at the first "=", so "Path = a=b" gives key "Path" and value "a=b". Comment and
    // header lines are never entries, even when they hold an "=".
    const std::size_t equals = text.find('=');
    if (text.empty() || text.front() == ';' || text.front() == '[' || equals == std::string_view::npos)
        return std::nullopt;
    return Entry {trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
}

// A profile file's text cut into lines, and the text that a write makes of it.
class Document {
public:
    // CR LF is one ending, a lone CR or LF one byte. For "a\r\nb\nc" the lines are {0,1,3},
    // {3,4,5} and {5,6,6}: a last line without an ending has contentEnd equal to end, and a final
    // break adds no empty line.
    explicit Document(std::string_view text)
        : m_text(text)
    {
        for (std::size_t begin = 0; begin < text.size();) {
            const std::size_t contentEnd = std::min(text.find_first_of("\r\n", begin), text.size());
            std::size_t end = contentEnd;
            if (end < text.size())
                end += text.substr(end, 2) == "\r\n" ? 2 : 1;
            m_lines.push_back({begin, contentEnd, end});
            begin = end;
        }
    }

    std::optional<std::string_view> value(std::string_view section, std::string_view key) const
    {
        const std::optional<Section> found = findSection(section);
        if (!found)
            return std::nullopt;
        const std::optional<std::size_t> line = findKey(*found, key);
        if (!line)
            return std::nullopt;
        return entry(content(*line))->value;
    }

    std::string withValue(std::string_view section, std::string_view key, std::string_view value) const
    {
        const std::optional<Section> found = findSection(section);
        // For "[A]\r\nx=1" and section B, key y, value 2 this gives
        // "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"; insertedAt adds the break before "[B]".
        if (!found)
            return insertedAt(
                m_text.size(), "[" + std::string(section) + "]" + std::string(lineEnding()) + keyLine(key, value));
        if (const std::optional<std::size_t> line = findKey(*found, key))
            return replaced(*line, keyLine(entry(content(*line))->key, value));
        // Blank lines that close the section stay below the new key; a section with only blank
        // lines gets the key right after its header.
        return insertedAt(m_lines[lastFilledLine(*found)].end, keyLine(key, value));
    }

private:
    struct Line {
        std::size_t begin;
        std::size_t contentEnd; // where the line ending starts
        std::size_t end; // after the line ending
    };

    // Line indexes of a section: its header and one past its last line.
    struct Section {
        std::size_t header;
        std::size_t end;
    };

    std::string_view content(std::size_t line) const
    {
        return m_text.substr(m_lines[line].begin, m_lines[line].contentEnd - m_lines[line].begin);
    }

    std::optional<Section> findSection(std::string_view name) const
    {
        for (std::size_t header = 0; header < m_lines.size(); ++header) {
            const std::optional<std::string_view> found = sectionName(content(header));
            if (!found || !gbk::equalsIgnoringAsciiCase(*found, name))
                continue;
            std::size_t end = header + 1;
            while (end < m_lines.size() && !sectionName(content(end)))
                ++end;
            return Section {header, end};
        }
        return std::nullopt;
    }

    std::optional<std::size_t> findKey(Section section, std::string_view key) const
    {
        for (std::size_t line = section.header + 1; line < section.end; ++line) {
            const std::optional<Entry> found = entry(content(line));
            if (found && gbk::equalsIgnoringAsciiCase(found->key, key))
                return line;
        }
        return std::nullopt;
    }

    std::size_t lastFilledLine(Section section) const
    {
        std::size_t last = section.end - 1;
        while (last > section.header && trimmed(content(last)).empty())
            --last;
        return last;
    }

    // The ending of the file's first line; CR LF for a file without one.
    std::string_view lineEnding() const
    {
        if (m_lines.empty() || m_lines.front().end == m_lines.front().contentEnd)
            return "\r\n";
        return m_text.substr(m_lines.front().contentEnd, m_lines.front().end - m_lines.front().contentEnd);
    }

    static std::string keyLine(std::string_view key, std::string_view value)
    {
        return std::string(key) + "=" + std::string(value);
    }

    std::string replaced(std::size_t line, std::string_view newContent) const
    {
        return std::string(m_text.substr(0, m_lines[line].begin)) + std::string(newContent)
            + std::string(m_text.substr(m_lines[line].contentEnd));
    }

    // Inserts whole lines at a line boundary; a last line without an ending gets one first.
    std::string insertedAt(std::size_t offset, std::string_view lines) const
    {
        const std::string_view before = m_text.substr(0, offset);
        // Only a last line that lacks an ending needs the break; the added lines always get an
        // ending after them.
        const bool needsBreak = !before.empty() && before.back() != '\n' && before.back() != '\r';
        return std::string(before) + std::string(needsBreak ? lineEnding() : "") + std::string(lines)
            + std::string(lineEnding()) + std::string(m_text.substr(offset));
    }

    std::string_view m_text;
    std::vector<Line> m_lines;
};

std::string describe(const QString &path)
{
    return path.toStdString();
}

void requireOneLine(const QString &path, std::string_view key, std::string_view value)
{
    // The set has an explicit length so the NUL is part of it; a plain literal would stop at the
    // NUL.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw std::invalid_argument(
            "The value of " + std::string(key) + " for " + describe(path) + " holds a line break or a NUL byte");
}

// The text a write starts from: empty for a missing file. An existing file that
// cannot be read is never replaced, or its other keys would be lost.
std::string textToRewrite(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Only the permission bits are checked here: any one write bit lets the write go on, and
    // replacing the file is then up to files::writeFileAtomically.
    if (!(QFile::permissions(path) & anyWrite))
        throw files::FileError::cannotWrite(path, "the file is read-only (" + describe(path) + ")");
    const std::optional<std::string> text = files::readFile(path);
    if (!text)
        throw files::FileError::cannotRead(path, describe(path));
    return *text;
}

} // namespace

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    const bool negative = text.starts_with('-');
    // The sign comes before the base prefix, so "-0x10" parses; from_chars on an unsigned type
    // takes no sign, so "0x-10" and "--5" are no numbers.
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
    constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    // limit is 2147483648, which only a negative number may reach ("-2147483648"). An empty digit
    // string ("-", "0x"), trailing bytes, or digits past 64 bits also give no number.
    if (text.empty() || error != std::errc() || stop != end || magnitude > limit || (!negative && magnitude == limit))
        return std::nullopt;
    return std::int32_t(negative ? -std::int64_t(magnitude) : std::int64_t(magnitude));
}

ProfileFile::ProfileFile(QString path)
    : m_path(std::move(path))
{
}

std::string ProfileFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const std::optional<std::string> text = files::readFile(m_path);
    const std::optional<std::string_view> value = text ? Document(*text).value(section, key) : std::nullopt;
    return std::string(value ? gbk::headOfAtMost(*value, kMaxTextValue) : defaultValue);
}

std::int32_t ProfileFile::readInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const
{
    // The empty default makes a missing key fail parseInteger and so return defaultValue.
    return parseInteger(readString(section, key, "")).value_or(defaultValue);
}

bool ProfileFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // The default goes in as 1 or 0 and comes back unchanged; "-1" or "2" read as true, "yes" as
    // the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void ProfileFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // The value is checked and the old text read before anything is written, so a throw leaves the
    // file as it was; text outlives the Document that views it.
    requireOneLine(m_path, key, value);
    const std::string text = textToRewrite(m_path);
    files::writeFileAtomically(m_path, Document(text).withValue(section, key, value));
}

void ProfileFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

} // namespace profile
