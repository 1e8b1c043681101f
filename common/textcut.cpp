/*
 * Byte cuts of a string_view counted from 1: pos gives 0 for no match, and positions or counts out
 * of range clamp to a shorter or empty view instead of failing. Results view text, so text must
 * outlive them.
 */
#include "textcut.h"

#include <algorithm>

namespace textcut {

namespace {
std::int64_t length(std::string_view text)
{
    return std::int64_t(text.size());
}
} // namespace

std::int64_t pos(std::string_view mark, std::string_view text)
{
    if (mark.empty())
        return 0;
    const size_t found = text.find(mark);
    return found == std::string_view::npos ? 0 : std::int64_t(found) + 1;
}

std::string_view from(std::string_view text, std::int64_t p)
{
    return copy(text, p, length(text));
}

std::string_view left(std::string_view text, std::int64_t n)
{
    return copy(text, 1, n);
}

std::string_view copy(std::string_view text, std::int64_t p, std::int64_t n)
{
    // copy("abcdef", 0, 3) starts at 1 and gives "abc"; copy("abc", 2, 10) clamps the count to 2
    // and gives "bc".
    const std::int64_t start = std::max<std::int64_t>(p, 1);
    if (n <= 0 || start > length(text))
        return {};
    const std::int64_t count = std::min(n, length(text) - start + 1);
    return text.substr(size_t(start - 1), size_t(count));
}

std::string_view beforeFirst(std::string_view text, std::string_view mark)
{
    // A missing mark gives left(text, -1), which is empty.
    return left(text, pos(mark, text) - 1);
}

std::string_view afterFirst(std::string_view text, std::string_view mark)
{
    const std::int64_t at = pos(mark, text);
    return at == 0 ? text : from(text, at + length(mark));
}

std::string_view byteAt(std::string_view text, std::int64_t p)
{
    return p >= 1 ? copy(text, p, 1) : std::string_view();
}

} // namespace textcut
