#include "client/core/search/textmatch.h"

#include "client/core/search/tokenizer.h"

namespace search {

namespace {

// A token the engine looks up as it stands, quoted for its query language.
std::string verbatim(std::string_view token)
{
    std::string quoted = "\"";
    quoted += VerbatimMark;
    quoted.append(token); // tokens hold no quote: it is no letter, digit or Han character
    quoted += '"';
    return quoted;
}

template <typename Stored> std::string phrases(const Query &query, Stored stored)
{
    std::string expression;
    for (const std::vector<std::string> &tokens : query.phrases) {
        if (!expression.empty())
            expression += " AND ";
        for (size_t token = 0; token < tokens.size(); ++token)
            expression += (token > 0 ? " + " : "") + verbatim(stored(tokens[token]));
    }
    return expression;
}

} // namespace

TextMatch::TextMatch(const Query &query)
    : m_query(query)
{
}

std::string TextMatch::inTitles() const
{
    return phrases(m_query, [](const std::string &token) { return titleToken(token); });
}

std::string TextMatch::inTexts() const
{
    return phrases(m_query, [](const std::string &token) { return token; });
}

std::string TextMatch::tokenCounted(int count) const
{
    return verbatim(countedToken(m_query.phrases.front().front(), count));
}

std::string TextMatch::wordCounted(int fewest) const
{
    const std::vector<std::string> &tokens = m_query.phrases.front();
    std::string expression = inTexts();
    for (const std::string &token : tokens) {
        expression += " AND (";
        for (int count = fewest; count <= MaxCount; ++count)
            expression += (count > fewest ? " OR " : "") + verbatim(countedToken(token, count));
        expression += ')';
    }
    if (fewest < MaxCount) {
        expression += " AND (";
        for (size_t token = 0; token < tokens.size(); ++token)
            expression += (token > 0 ? " OR " : "") + verbatim(countedToken(tokens[token], fewest));
        expression += ')';
    }
    return expression;
}

} // namespace search
