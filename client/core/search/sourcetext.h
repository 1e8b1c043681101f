// What a source gives the index, read now: a movie's pages, a document's text, the titles of a
// cached list page.
#pragma once

#include "client/core/search/paperdatabase.h"
#include "client/core/search/papersources.h"
#include "swf/recognition/textreader.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace search {

// No page gives more text than this (UTF-8 bytes); the rest is left out.
inline constexpr std::size_t MaxPageText = 1u << 20;

struct SourceText {
    std::vector<PaperText> papers;
    bool complete = true; // false: pages of a movie wait for recognition
};

// A movie's pages give the text that is known without recognizing anything: all of it when
// its glyphs have codes and it holds no picture, or when it was recognized before (the
// results kept in recognitionFolder), its codes' text otherwise; pages past swf::MaxMovieChars
// characters are left empty. A file that cannot be read gives its paper without text.
SourceText readSource(const Source &source, const QString &recognitionFolder);

enum class RecognitionEnd {
    Stopped, // stop was set: nothing given
    Whole, // every page read in full
    Partial, // some page ran over its budget and gives what it could read
};

// Recognizes what a movie's pages need, each within the budget, then calls page (from 1) with
// the whole text of each. Stops early, giving nothing, when stop is set.
RecognitionEnd recognizeMovie(const QString &path, const QString &recognitionFolder,
    const swf::recognition::Budget &budget, const std::atomic_bool &stop,
    const std::function<void(int page, const std::string &text)> &page);

} // namespace search
