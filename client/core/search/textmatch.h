// How a query is looked up in the index: its words as phrases of their tokens in titles and in
// texts, and its tokens counted, for the texts that hold it most often.
#pragma once

#include "client/core/search/snippet.h"

#include <string>

namespace search {

class TextMatch {
public:
    explicit TextMatch(const Query &query);

    bool singleToken() const { return m_query.phrases.size() == 1 && m_query.phrases.front().size() == 1; }
    bool singleWord() const { return m_query.phrases.size() == 1; }

    // Every word as a phrase of its tokens, all of them required: in titles, in texts.
    std::string inTitles() const;
    std::string inTexts() const;
    // The texts where the single token stands count (2 up to MaxCount) times.
    std::string tokenCounted(int count) const;
    // The texts that hold the single word, where the token it holds least often stands there
    // fewest (2 up to MaxCount) times: they can hold the word at most that often, and no text
    // is in two of them. The word is the expression's first phrase.
    std::string wordCounted(int fewest) const;

private:
    const Query &m_query;
};

} // namespace search
