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

// Indexed text gives each Han character and, at the same place, the pair it starts; a query
// gives a lone Han character as itself and a longer run as its pairs, which meet the indexed
// pairs place by place.
enum class TokenizeFor { Document, Query };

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

// How the index stores tokens. A title is given with TitleMark before it, and its tokens are
// stored as titleToken() makes them, apart from the text's. A text's tokens are stored as they
// are; a token that stands there more than once is also stored once counted, at its first place:
// with how often it stands there, up to MaxCount. So the texts that hold a word most often are
// found without reading every text that holds it. A query token with VerbatimMark before it is
// looked up as it stands.
inline constexpr char TitleMark = '\x02';
inline constexpr char VerbatimMark = '\x01';
inline constexpr int MaxCount = 8;
// A token as a text stores it when it stands there count (2 or more) times.
std::string countedToken(std::string_view token, int count);
std::string titleToken(std::string_view token);

// The tokenizer's name in the database's table definition.
inline constexpr const char *TokenizerName = "pemra";

// Makes the tokenizer known to the FTS5 engine of this connection. Throws sql::DatabaseError
// when the connection has no FTS5.
void registerTokenizer(sqlite3 *db);

} // namespace search
