#include "client/core/search/snippet.h"

#include "client/core/search/tokenizer.h"

#include <QChar>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

namespace search {

namespace {

// Characters shown before the first hit, so that it stands in its sentence.
constexpr int LeadChars = 16;

// One place of the cut text: the token there and the Han pair that starts there, if any.
struct Place {
    std::size_t token = 0, pair = 0; // hashes; 0 for none
    int start = 0, end = 0, pairEnd = 0;
};

// FNV-1a: tokens are a few bytes, and a snippet hashes every token before its hit.
std::size_t hashOf(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return std::max<std::size_t>(1, std::size_t(hash));
}

// Finds the query's phrases while the text is cut: a place is matched once the token after it
// shows that no pair of it is still to come.
class Matcher {
public:
    Matcher(const Query &query, int reach)
        : m_reach(reach)
    {
        for (const auto &phrase : query.phrases) {
            std::vector<std::size_t> hashes;
            for (const std::string &token : phrase)
                hashes.push_back(hashOf(token));
            m_wanted.push_back(std::move(hashes));
        }
    }

    std::vector<std::pair<int, int>> run(std::string_view utf8)
    {
        if (forEachToken(utf8, TokenizeFor::Document, take, this) == 0 && !m_places.empty())
            placeDone(m_places.size() - 1);
        return std::move(m_hits);
    }

private:
    static int take(void *context, const TokenView &token)
    {
        auto &matcher = *static_cast<Matcher *>(context);
        std::vector<Place> &places = matcher.m_places;
        if (token.samePlace && !places.empty()) {
            places.back().pair = hashOf(token.text);
            places.back().pairEnd = token.end;
            return 0;
        }
        if (!places.empty())
            matcher.placeDone(places.size() - 1);
        if (token.start > matcher.m_limit)
            return 1; // past what a snippet can show
        places.push_back({hashOf(token.text), 0, token.start, token.end, 0});
        return 0;
    }

    void placeDone(std::size_t last)
    {
        for (const std::vector<std::size_t> &wanted : m_wanted) {
            if (last + 1 < wanted.size())
                continue;
            const std::size_t first = last + 1 - wanted.size();
            bool lastIsPair = false;
            bool matches = true;
            for (std::size_t k = 0; k < wanted.size() && matches; ++k) {
                const Place &place = m_places[first + k];
                lastIsPair = place.pair == wanted[k] && place.token != wanted[k];
                matches = place.token == wanted[k] || place.pair == wanted[k];
            }
            if (!matches)
                continue;
            m_hits.emplace_back(m_places[first].start, lastIsPair ? m_places[last].pairEnd : m_places[last].end);
            if (m_reach >= 0 && m_hits.size() == 1)
                m_limit = m_hits.front().first + m_reach;
        }
    }

    std::vector<std::vector<std::size_t>> m_wanted;
    std::vector<Place> m_places;
    std::vector<std::pair<int, int>> m_hits;
    const int m_reach;
    int m_limit = std::numeric_limits<int>::max();
};

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t charLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
}

} // namespace

Query parseQuery(const QString &words)
{
    Query query;
    for (const QString &word : words.simplified().split(' ', Qt::SkipEmptyParts)) {
        std::vector<std::string> phrase;
        const std::string utf8 = word.toStdString();
        for (Token &token : tokensOf(utf8, TokenizeFor::Query))
            phrase.push_back(std::move(token.text));
        if (!phrase.empty()) {
            query.words.push_back(utf8);
            query.phrases.push_back(std::move(phrase));
        }
    }
    return query;
}

namespace {

// Where a snippet may start cutting the text: no hit begins before the first place where the
// first character of one of the query's words stands, when each of them starts with a Han
// character, nor before a character that folds into one. 0 when a word starts otherwise.
size_t firstPossibleHit(std::string_view utf8, const Query &query)
{
    size_t first = utf8.size();
    for (const auto &phrase : query.phrases) {
        const std::string_view lead = leadingHan(phrase.front());
        if (lead.empty())
            return 0;
        first = std::min(first, std::min(utf8.find(lead), utf8.size()));
    }
    return firstFoldedFormBefore(utf8, first);
}

std::vector<std::pair<int, int>> joined(std::vector<std::pair<int, int>> hits)
{
    std::sort(hits.begin(), hits.end());
    std::vector<std::pair<int, int>> joined;
    for (const auto &hit : hits) {
        if (!joined.empty() && hit.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, hit.second);
        else
            joined.push_back(hit);
    }
    return joined;
}

} // namespace

std::vector<std::pair<int, int>> hitsIn(std::string_view utf8, const Query &query, int reach)
{
    const size_t skipped = reach >= 0 ? firstPossibleHit(utf8, query) : 0;
    std::vector<std::pair<int, int>> hits = Matcher(query, reach).run(utf8.substr(skipped));
    for (auto &[start, end] : hits) {
        start += int(skipped);
        end += int(skipped);
    }
    return joined(std::move(hits));
}

QString Snippet::marked(QStringView open, QStringView close) const
{
    QString result;
    qsizetype at = 0;
    for (const auto &[start, end] : marks) {
        result += QStringView(text).mid(at, start - at);
        result += open;
        result += QStringView(text).mid(start, end - start);
        result += close;
        at = end;
    }
    result += QStringView(text).mid(at);
    return result;
}

Snippet snippetOf(std::string_view utf8, const std::vector<std::pair<int, int>> &hits, int maxChars)
{
    size_t begin = hits.empty() ? 0 : size_t(hits.front().first);
    for (int lead = 0; begin > 0 && lead < LeadChars; ++lead) {
        do
            --begin;
        while (begin > 0 && isContinuation(utf8[begin]));
        if (utf8[begin] == '\n') {
            ++begin; // the hit's own line is enough
            break;
        }
    }
    Snippet snippet;
    size_t hit = 0;
    qsizetype openedAt = -1;
    const auto closeMarks = [&](size_t at) {
        if (openedAt >= 0 && hit < hits.size() && at >= size_t(hits[hit].second)) {
            snippet.marks.emplace_back(openedAt, snippet.text.size());
            openedAt = -1;
            ++hit;
        }
    };
    bool blank = false;
    size_t at = begin;
    while (at < utf8.size() && snippet.text.size() < maxChars) {
        closeMarks(at);
        const size_t length = std::min(charLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const QString c =
            length == 1 ? QString(QChar(utf8[at])) : QString::fromUtf8(utf8.data() + at, qsizetype(length));
        if (c.size() == 1 && c[0].isSpace()) {
            blank = !snippet.text.isEmpty();
        } else {
            if (blank)
                snippet.text += ' ';
            blank = false;
            if (openedAt < 0 && hit < hits.size() && at >= size_t(hits[hit].first))
                openedAt = snippet.text.size();
            snippet.text += c;
        }
        at += length;
    }
    closeMarks(at);
    if (openedAt >= 0)
        snippet.marks.emplace_back(openedAt, snippet.text.size());
    return snippet;
}

} // namespace search
