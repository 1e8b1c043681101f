// How text becomes the words of the paper index. Han characters, which Chinese writes without
// spaces between words, are indexed as each character and each overlapping pair, so that a
// query of any length finds them; every other script is cut into words of letters and digits.
// Letters are case folded, and full-width and other compatibility forms read as their plain
// characters. Blanks between two Han characters (justified lines, line ends) part nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace search {

// A document (a title, a text a snippet is cut from) gives each Han character and, at the same
// place, the pair it starts. An indexed text gives the pairs, and a character only where its run
// begins or ends: a query's pairs meet the pairs place by place, and a query's character next to
// a Latin word meets the character at the end of a run. A query gives a lone Han character as
// itself and a longer run as its pairs.
enum class TokenizeFor { Document, IndexedText, Query };

// One token while text is cut: text is valid during the call only.
struct TokenView {
    std::string_view text; // folded, UTF-8
    int start = 0; // byte offsets, in the UTF-8 text, of the characters it stands for
    int end = 0;
    bool samePlace = false; // at the place of the token before it
};

// Called for every token in order; returns 0 to go on, anything else stops the cutting.
using TokenSink = int (*)(void *context, const TokenView &token);
// Returns what the sink stopped with, or 0.
int forEachToken(std::string_view utf8, TokenizeFor purpose, TokenSink sink, void *context);

struct Token {
    std::string text;
    int start = 0;
    int end = 0;
    bool samePlace = false;
    bool operator==(const Token &) const = default;
};
std::vector<Token> tokensOf(std::string_view utf8, TokenizeFor purpose);

// The first character of a token when it is a Han character (UTF-8); empty otherwise.
std::string_view leadingHan(std::string_view token);

// The first place before end where a character stands that folding might turn into a Han
// character (a compatibility ideograph, a radical, an enclosed ideograph); end when there is none.
size_t firstFoldedFormBefore(std::string_view utf8, size_t end);

// The Han runs (blanks inside a run part nothing) and the other words of a text, folded, in order.
struct Piece {
    std::string text;
    bool han = false;
};
std::vector<Piece> piecesOf(std::string_view utf8);

// How the index stores tokens. A title is given with TitleMark before it, and its tokens are
// stored as titleToken() makes them, apart from the text's. A text's tokens are stored as they
// are, in the table of words; the table of counts holds, without places, how often each
// character and each other word stands in the text, and each piece of a run of up to
// LongestCountedRun characters that stands there more than once: countedToken(), up to MaxCount.
// So the texts that hold a word most often are found without reading every text that holds it.
// A query token with VerbatimMark before it is looked up as it stands.
inline constexpr char TitleMark = '\x02';
inline constexpr char VerbatimMark = '\x01';
inline constexpr int MaxCount = 8;
inline constexpr int LongestCountedRun = 6;
std::string countedToken(std::string_view token, int count);
std::string titleToken(std::string_view token);
// Each character's, each other word's and each repeated run piece's counted token in the text.
std::vector<std::string> countedTokensOf(std::string_view utf8);

// The tokenizer's name in the database's table definitions, and the argument that makes it give
// a text's counted tokens.
inline constexpr const char *TokenizerName = "pemra";
inline constexpr const char *CountsArgument = "counts";

// Makes the tokenizer known to the FTS5 engine of this connection. Throws sql::DatabaseError
// when the connection has no FTS5.
void registerTokenizer(sqlite3 *db);

} // namespace search
