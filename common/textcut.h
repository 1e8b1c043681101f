// The text-cutting rules every scraper and file name rule uses.
// Positions count bytes from 1; a search that finds nothing gives 0; copies are
// clamped to the text, so a missing mark never fails, it only cuts less.
// Results are views into the argument: copy them to keep them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <string.h>

namespace textcut {

// Position of the first occurrence of mark in text, from 1; 0 when absent.
std::int64_t pos(std::string_view mark, std::string_view text);

// The part of text from position p to its end: all of it for p <= 1, nothing beyond the end.
std::string_view from(std::string_view text, std::int64_t p);

// The first n bytes of text: nothing for n <= 0, all of it for n beyond the end.
std::string_view left(std::string_view text, std::int64_t n);

// n bytes from position p, clamped to the text.
std::string_view copy(std::string_view text, std::int64_t p, std::int64_t n);

// The part before the first mark; empty when the mark is missing.
std::string_view beforeFirst(std::string_view text, std::string_view mark);

// The part after the first mark; the whole text when the mark is missing.
std::string_view afterFirst(std::string_view text, std::string_view mark);

// The byte at position p as a text of one byte; empty beyond either end.
std::string_view byteAt(std::string_view text, std::int64_t p);

// Inline: scrapers call these several times for every entry of a page of megabytes.
inline std::int64_t pos(std::string_view mark, std::string_view text)
{
    if (mark.empty() || text.empty())
        return 0;
    // memmem rather than string_view::find: list pages are megabytes of markup in which the
    // marks' first bytes ("<", "t") are everywhere.
    const void *found = mark.size() == 1 ? std::memchr(text.data(), mark[0], text.size())
                                         : ::memmem(text.data(), text.size(), mark.data(), mark.size());
    return found ? std::int64_t(static_cast<const char *>(found) - text.data()) + 1 : 0;
}

inline std::string_view from(std::string_view text, std::int64_t p)
{
    return copy(text, p, std::int64_t(text.size()));
}

inline std::string_view left(std::string_view text, std::int64_t n)
{
    return copy(text, 1, n);
}

inline std::string_view copy(std::string_view text, std::int64_t p, std::int64_t n)
{
    const std::int64_t start = std::max<std::int64_t>(p, 1);
    if (n <= 0 || start > std::int64_t(text.size()))
        return {};
    const std::int64_t count = std::min(n, std::int64_t(text.size()) - start + 1);
    return text.substr(size_t(start - 1), size_t(count));
}

inline std::string_view beforeFirst(std::string_view text, std::string_view mark)
{
    return left(text, pos(mark, text) - 1);
}

inline std::string_view afterFirst(std::string_view text, std::string_view mark)
{
    const std::int64_t at = pos(mark, text);
    return at == 0 ? text : from(text, at + std::int64_t(mark.size()));
}

inline std::string_view byteAt(std::string_view text, std::int64_t p)
{
    return p >= 1 ? copy(text, p, 1) : std::string_view();
}

} // namespace textcut
