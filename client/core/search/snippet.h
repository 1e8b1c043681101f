// Where a query's words stand in a text, found the way the index finds them, and the piece of
// the text around the first of them that a result shows.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace search {

// The query's words, each cut as a query is cut; words that give no token are left out.
struct Query {
    std::vector<std::string> words; // UTF-8, as typed
    std::vector<std::vector<std::string>> phrases; // the tokens of each word
    bool empty() const { return phrases.empty(); }
};
Query parseQuery(const QString &words);

// Byte ranges of the UTF-8 text that the query's phrases cover, in order, overlaps joined. With
// a reach, only those that start within reach bytes after the first: what a snippet can show.
std::vector<std::pair<int, int>> hitsIn(std::string_view utf8, const Query &query, int reach = -1);

struct Snippet {
    QString text;
    std::vector<std::pair<qsizetype, qsizetype>> marks; // start and end of each hit in text
    // The text with each hit between open and close.
    QString marked(QStringView open, QStringView close) const;
};

// What a snippet of maxChars characters reaches beyond its first hit, in UTF-8 bytes.
constexpr int snippetReach(int maxChars)
{
    return 4 * maxChars;
}

// Up to maxChars characters around the first hit (the start of the text when there is none),
// blanks and line breaks run together into one blank.
Snippet snippetOf(std::string_view utf8, const std::vector<std::pair<int, int>> &hits, int maxChars = 80);

} // namespace search
