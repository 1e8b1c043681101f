// How a query is looked up in the index: its words as phrases of their tokens in titles and in
// texts, and, for a single word, the counted tokens that bound how often a text can hold it.
#pragma once

#include "client/core/search/snippet.h"

#include <string>
#include <vector>

namespace search {

class TextMatch {
public:
    explicit TextMatch(const Query &query);

    bool singleWord() const { return m_query.phrases.size() == 1; }

    // Every word as a phrase of its tokens, all of them required, in titles.
    std::string inTitles() const;
    // The same in texts, but for the words of one Han character: a text keeps such a character's
    // place only where it begins or ends a run, so they are found by their counts.
    std::string inTexts() const;
    const std::vector<std::string> &loneCharacters() const { return m_loneCharacters; }
    // The texts where a lone character stands count (1 up to MaxCount) times.
    static std::string characterCounted(const std::string &character, int count);

    // The single word's counted tokens tell exactly how often a text holds it, from 2 times up;
    // from 1 time up when the word is a single character or other word.
    bool countsAreExact() const { return m_countsAreExact; }
    bool everyCountIsKept() const { return m_everyCountIsKept; }
    // The texts where the single word's counted token that stands least often stands there
    // fewest times (from 1 or 2 up to MaxCount): they can hold the word at most that often, and
    // no text is in two of them. An expression for the table of counts.
    std::string wordCounted(int fewest) const;
    // The texts where each of the single word's counted tokens stands at least fewest times.
    std::string wordCountedAtLeast(int fewest) const;

private:
    const Query &m_query;
    std::vector<std::string> m_loneCharacters;
    std::vector<std::string> m_bounds; // the single word's pieces that are counted
    bool m_countsAreExact = false;
    bool m_everyCountIsKept = false;
};

} // namespace search
