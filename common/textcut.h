// The text-cutting rules every scraper and file name rule uses.
// Positions count bytes from 1; a search that finds nothing gives 0; copies are
// clamped to the text, so a missing mark never fails, it only cuts less.
// Results are views into the argument: copy them to keep them.
#pragma once

#include <cstdint>
#include <string_view>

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

} // namespace textcut
