/*
 * Builds the engine's query expressions for a parsed query. Each phrase becomes its tokens joined
 * by '+', the engine's phrase operator, and each token is quoted behind VerbatimMark so that the
 * tokenizer passes it on as it stands; phrases are joined by AND. For a single-word query the
 * constructor works out the counted pieces that bound the word once, and wordCounted and
 * wordCountedAtLeast turn them into lists of counted tokens for the counts table. The object keeps
 * a reference to the query, so the query must outlive it.
 */
#include "client/core/search/textmatch.h"

#include "client/core/search/tokenizer.h"

#include <algorithm>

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

// True for a one-token phrase that is exactly one Han character: leadingHan takes the first
// character only when it is Han, so the sizes match only when nothing follows it.
bool isLoneCharacter(const std::vector<std::string> &phrase)
{
    return phrase.size() == 1 && leadingHan(phrase.front()).size() == phrase.front().size();
}

// stored maps each token to the form the table keeps. For phrases [a] and [b, c] the result is
// "Va" AND "Vb" + "Vc", with V standing for VerbatimMark. The result is empty when every phrase is
// skipped.
template <typename Stored> std::string phrases(const Query &query, bool withLoneCharacters, Stored stored)
{
    std::string expression;
    for (const std::vector<std::string> &tokens : query.phrases) {
        if (!withLoneCharacters && isLoneCharacter(tokens))
            continue;
        if (!expression.empty())
            expression += " AND ";
        for (size_t token = 0; token < tokens.size(); ++token)
            expression += (token > 0 ? " + " : "") + verbatim(stored(tokens[token]));
    }
    return expression;
}

// Splits a run into its Han characters. A byte that starts no Han character gives an empty view
// and moves on by one byte, so the loop always ends.
std::vector<std::string_view> charactersOf(std::string_view run)
{
    std::vector<std::string_view> characters;
    while (!run.empty()) {
        characters.push_back(leadingHan(run));
        run.remove_prefix(std::max<size_t>(characters.back().size(), 1));
    }
    return characters;
}

} // namespace

// Lone characters are collected for any query; the bounds and count flags are set only for a
// single word.
TextMatch::TextMatch(const Query &query)
    : m_query(query)
{
    for (const std::vector<std::string> &phrase : query.phrases) {
        if (isLoneCharacter(phrase))
            m_loneCharacters.push_back(phrase.front());
    }
    if (!singleWord())
        return;
    // A run longer than the longest counted is bounded by each of its counted pieces.
    const std::vector<Piece> pieces = piecesOf(query.words.front());
    bool countedWhole = pieces.size() == 1;
    for (const Piece &piece : pieces) {
        const std::vector<std::string_view> characters =
            piece.han ? charactersOf(piece.text) : std::vector<std::string_view> {};
        // A non-Han piece gives no characters, so it is always kept whole, as is a Han run of at
        // most LongestCountedRun characters.
        if (characters.size() <= size_t(LongestCountedRun)) {
            m_bounds.push_back(piece.text);
            continue;
        }
        countedWhole = false;
        // Each window of LongestCountedRun characters becomes a bound, starting at the first byte
        // of its first character and ending after its last one. With L for LongestCountedRun set
        // to 3, a run of 5 characters gives the windows 1–3, 2–4 and 3–5.
        for (size_t first = 0; first + LongestCountedRun <= characters.size(); ++first) {
            const char *start = characters[first].data();
            const std::string_view &last = characters[first + LongestCountedRun - 1];
            m_bounds.emplace_back(start, size_t(last.data() + last.size() - start));
        }
    }
    // A word that repeats a piece or window would give the same bound twice; sorting and dropping
    // the duplicates leaves one AND term for each.
    std::sort(m_bounds.begin(), m_bounds.end());
    m_bounds.erase(std::unique(m_bounds.begin(), m_bounds.end()), m_bounds.end());
    // Counts are exact only for a word of one piece that needed no windows; a word of several
    // pieces or windows is only bounded by them.
    m_countsAreExact = countedWhole;
    // Every count is kept only for a non-Han word or a single character, because countedTokensOf
    // keeps a longer Han run only when it stands more than once.
    m_everyCountIsKept = countedWhole && (!pieces.front().han || isLoneCharacter({pieces.front().text}));
}

std::string TextMatch::inTitles() const
{
    return phrases(m_query, true, [](const std::string &token) { return titleToken(token); });
}

std::string TextMatch::inTexts() const
{
    return phrases(m_query, false, [](const std::string &token) { return token; });
}

std::string TextMatch::characterCounted(const std::string &character, int count)
{
    return verbatim(countedToken(character, count));
}

// ANDs, for each bound, an OR over its counted tokens from fewest up to MaxCount; a counted token
// clamps at MaxCount, so the top one stands for that many or more. With bounds a and b, fewest 2
// and MaxCount 3, this gives (a|2 OR a|3) AND (b|2 OR b|3) in quoted form. It is empty when there
// are no bounds.
std::string TextMatch::wordCountedAtLeast(int fewest) const
{
    std::string expression;
    for (const std::string &token : m_bounds) {
        expression += expression.empty() ? "(" : " AND (";
        for (int count = fewest; count <= MaxCount; ++count)
            expression += (count > fewest ? " OR " : "") + verbatim(countedToken(token, count));
        expression += ')';
    }
    return expression;
}

std::string TextMatch::wordCounted(int fewest) const
{
    std::string expression = wordCountedAtLeast(fewest);
    // When there are several bounds and fewest is below MaxCount, it also requires that some bound
    // stands exactly fewest times.
    if (fewest < MaxCount && m_bounds.size() > 1) {
        expression += " AND (";
        for (size_t token = 0; token < m_bounds.size(); ++token)
            expression += (token > 0 ? " OR " : "") + verbatim(countedToken(m_bounds[token], fewest));
        expression += ')';
    }
    return expression;
}

} // namespace search
