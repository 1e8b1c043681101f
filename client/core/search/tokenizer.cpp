/*
 * Cuts UTF-8 text into the tokens that the full-text index stores and searches for, and registers
 * this cutting with SQLite's FTS5 as a custom tokenizer. Each character is decoded and folded into
 * plain characters, each with a class (case, full-width forms, compatibility decompositions).
 * Cutter then turns runs of word characters into one case-folded word and runs of Han characters
 * into overlapping pairs, with single characters at the same place depending on the purpose.
 * Documents, indexed texts and queries share the same cutter, so a query's tokens line up with the
 * indexed ones. Counted tokens record how often words and short Han runs stand, and title tokens
 * carry a mark that keeps titles apart from texts.
 */
#include "client/core/search/tokenizer.h"

#include "client/core/sql/sqlite.h"

#include <QChar>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace search {

namespace {

// A word longer than this is cut here: nobody types it, and it would only bloat the index.
constexpr size_t MaxWordBytes = 100;

enum class CharClass { Blank, Han, Word, Other };

// The main CJK ideograph block, Extension A, the compatibility ideographs, the supplementary
// ideographs up to U+3134F, and U+3005 and U+3007 all count as Han.
bool isHan(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0x20000 && c <= 0x3134F) || c == 0x3005 || c == 0x3007;
}

// The length of the UTF-8 character that starts with this byte; 0 when no character starts so.
int utf8Length(unsigned char lead)
{
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start characters of 2, 3 and 4 bytes;
    // continuation bytes (10xxxxxx) and bytes from 0xF8 up start none.
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
}

// Decodes the character at i and moves i past it. A bad lead byte, a truncated character or a bad
// continuation byte gives U+FFFD and moves i by only one byte, so the next byte is tried as a
// lead.
char32_t decodeUtf8(const unsigned char *p, size_t size, size_t &i)
{
    const unsigned char lead = p[i];
    const int length = utf8Length(lead);
    if (length == 0 || i + size_t(length) > size) {
        ++i;
        return 0xFFFD;
    }
    // 0x7F >> length keeps the payload bits of the lead byte: for length 3 it is 0x0F, the low
    // four bits of 1110xxxx.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((p[i + size_t(k)] & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (p[i + size_t(k)] & 0x3F);
    }
    i += size_t(length);
    return c;
}

// Writes c as UTF-8 into out (room for four bytes); returns its length.
int encodeUtf8(char32_t c, char *out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// The plain characters a character reads as, each with its class. ASCII and Han characters,
// nearly all of the text, take the short ways.
template <typename Visit> void fold(char32_t c, Visit &&visit)
{
    if (c < 0x80) {
        // An ASCII capital folds to lower case by adding 32, so 'A' (65) becomes 'a' (97). Space
        // and tab through carriage return are blanks.
        if (c >= 'A' && c <= 'Z')
            visit(c + 32, CharClass::Word);
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            visit(c, CharClass::Word);
        else if (c == ' ' || (c >= '\t' && c <= '\r'))
            visit(c, CharClass::Blank);
        else
            visit(c, CharClass::Other);
        return;
    }
    if (c >= 0x4E00 && c <= 0x9FFF) {
        visit(c, CharClass::Han);
        return;
    }
    // Full-width forms sit 0xFEE0 above their ASCII forms: U+FF21 folds to 'A' (0x41), and then to
    // 'a'.
    if (c >= 0xFF01 && c <= 0xFF5E) { // full-width ASCII
        fold(c - 0xFEE0, visit);
        return;
    }
    if (c >= 0x3000 && c <= 0x303F) { // Chinese punctuation and the ideographic space
        // Only the ideographic space is a blank; U+3005 and U+3007 are Han, as in isHan, and the
        // rest of this block is punctuation.
        visit(c, c == 0x3000 ? CharClass::Blank : c == 0x3005 || c == 0x3007 ? CharClass::Han : CharClass::Other);
        return;
    }
    const QChar::Decomposition tag = QChar::decompositionTag(c);
    // Compatibility decompositions (any tag but Canonical) are followed, so ligatures and width
    // forms read as their parts. Canonical ones are followed only for the compatibility
    // ideographs, so accented letters stay whole. Each part is folded again.
    if (tag != QChar::NoDecomposition && (tag != QChar::Canonical || (c >= 0xF900 && c <= 0xFAFF))) {
        for (char32_t part : QChar::decomposition(c).toUcs4())
            fold(part, visit);
        return;
    }
    if (isHan(c))
        visit(c, CharClass::Han);
    else if (QChar::isSpace(c))
        visit(c, CharClass::Blank);
    else if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
        visit(QChar::toCaseFolded(c), CharClass::Word);
    else
        visit(c, CharClass::Other);
}

// Groups folded characters into tokens and passes each to the sink together with its byte range in
// the input. The first nonzero result from the sink stops the cutting and is what cut returns.
// forEachToken builds a new Cutter for each text.
class Cutter {
public:
    Cutter(TokenizeFor purpose, TokenSink sink, void *context)
        : m_purpose(purpose)
        , m_query(purpose == TokenizeFor::Query)
        , m_sink(sink)
        , m_context(context)
    {
    }

    int cut(std::string_view utf8)
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
        size_t i = 0;
        while (i < utf8.size() && m_stopped == 0) {
            const int start = int(i);
            const char32_t c = decodeUtf8(bytes, utf8.size(), i);
            const int end = int(i);
            // All the plain characters that one input character folds into share that character's
            // byte range.
            fold(c, [&](char32_t plain, CharClass kind) { take(plain, kind, start, end); });
        }
        // A word or Han run still open at the end is given here; a query's last run character that
        // is still waiting in m_lastOfRun is not given.
        endWord();
        endHanRun();
        return m_stopped;
    }

private:
    // A Han character as UTF-8, with the byte range of the input character it came from.
    struct HanChar {
        char bytes[4];
        int length;
        int start, end;
    };

    void take(char32_t c, CharClass kind, int start, int end)
    {
        switch (kind) {
        case CharClass::Han:
            endWord();
            takeHan(c, start, end);
            break;
        case CharClass::Word:
            endHanRun();
            if (m_word.empty())
                m_wordStart = start;
            // Once the word holds MaxWordBytes bytes, further characters are dropped, yet the
            // word's end keeps moving, so the token covers the whole word in the text. Because the
            // check comes before the append, a word can hold up to three bytes more than
            // MaxWordBytes.
            if (m_word.size() < MaxWordBytes) {
                char bytes[4];
                m_word.append(bytes, size_t(encodeUtf8(c, bytes)));
            }
            m_wordEnd = end;
            break;
        case CharClass::Blank:
            endWord(); // a Han run goes on across blanks
            break;
        case CharClass::Other:
            endWord();
            endHanRun();
            break;
        }
    }

    // A Han character is held until the next one shows whether it starts a pair.
    void takeHan(char32_t c, int start, int end)
    {
        HanChar next {{}, 0, start, end};
        next.length = encodeUtf8(c, next.bytes);
        // For a run ABC, Document gives A, AB at A's place, B, BC at B's place, then C.
        // IndexedText gives A, AB at A's place, BC, then C, so only the first character stands
        // alone. Query gives AB and BC, with C waiting.
        if (m_runLength > 0) {
            const bool withCharacter =
                m_purpose == TokenizeFor::Document || (m_purpose == TokenizeFor::IndexedText && m_runLength == 1);
            if (withCharacter)
                give(held(), m_held.start, m_held.end, false);
            char pair[8];
            std::copy_n(m_held.bytes, m_held.length, pair);
            std::copy_n(next.bytes, next.length, pair + m_held.length);
            // The pair spans from the start of the held character to the end of the new one.
            give(std::string_view(pair, size_t(m_held.length + next.length)), m_held.start, next.end, withCharacter);
        }
        m_held = next;
        ++m_runLength;
    }

    void endHanRun()
    {
        // A document and an indexed text give the last character. A query gives a lone character
        // as itself; in a longer run its pairs stand for the characters, and the last character
        // is given only when more of the query follows, to keep what follows at its place.
        if (m_runLength == 1 || (m_runLength > 0 && !m_query))
            give(held(), m_held.start, m_held.end, false);
        else if (m_runLength > 1)
            m_lastOfRun = m_held;
        m_runLength = 0;
    }

    std::string_view held() const { return std::string_view(m_held.bytes, size_t(m_held.length)); }

    void endWord()
    {
        if (m_word.empty())
            return;
        give(m_word, m_wordStart, m_wordEnd, false);
        m_word.clear();
    }

    // A query's waiting last character goes out before the next token, at its own place, so the
    // next token's position follows it. Once the sink has stopped, nothing more reaches it.
    void give(std::string_view text, int start, int end, bool samePlace)
    {
        if (m_lastOfRun) {
            const HanChar last = *std::exchange(m_lastOfRun, std::nullopt);
            give(std::string_view(last.bytes, size_t(last.length)), last.start, last.end, false);
        }
        if (m_stopped == 0)
            m_stopped = m_sink(m_context, TokenView {text, start, end, samePlace});
    }

    const TokenizeFor m_purpose;
    const bool m_query;
    const TokenSink m_sink;
    void *const m_context;
    // The first nonzero result from the sink; 0 while cutting goes on.
    int m_stopped = 0;
    HanChar m_held {};
    int m_runLength = 0; // Han characters in the run so far
    std::optional<HanChar> m_lastOfRun; // a query's, given before whatever follows it
    std::string m_word;
    int m_wordStart = 0, m_wordEnd = 0;
};

} // namespace

// The bytes of the token's first character when it is Han; empty otherwise, also for an empty
// token or a bad lead byte, which decodes to U+FFFD.
std::string_view leadingHan(std::string_view token)
{
    size_t length = 0;
    const char32_t c =
        token.empty() ? 0 : decodeUtf8(reinterpret_cast<const unsigned char *>(token.data()), token.size(), length);
    return isHan(c) ? token.substr(0, length) : std::string_view();
}

// The offset of the first character before end that falls outside the ranges fold handles before
// its general path: ASCII, the main Han block, CJK punctuation and full-width ASCII. Bad bytes
// decode to U+FFFD and so count too. Returns end, clamped to the text's size, when every character
// is plain.
size_t firstFoldedFormBefore(std::string_view utf8, size_t end)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    end = std::min(end, utf8.size());
    for (size_t i = 0; i < end;) {
        const size_t at = i;
        const char32_t c = decodeUtf8(bytes, utf8.size(), i);
        const bool plain =
            c < 0x80 || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E);
        if (!plain)
            return at;
    }
    return end;
}

namespace {

// A stored token with a mark after it: '|' is never part of a token.
std::string marked(std::string_view token, char mark)
{
    std::string stored;
    stored.reserve(token.size() + 2);
    stored.append(token);
    stored += '|';
    stored += mark;
    return stored;
}

} // namespace

std::string countedToken(std::string_view token, int count)
{
    // The count is clamped to 1..MaxCount and becomes one character counted from '0', so a count
    // of 2 gives token|2, and every count above MaxCount shares the top mark.
    return marked(token, char('0' + std::clamp(count, 1, MaxCount)));
}

std::string titleToken(std::string_view token)
{
    return marked(token, 't');
}

// Splits a text into its words and its whole Han runs, rebuilt from a document's tokens. For a run
// AB the tokens A, AB at the same place, and B give one piece AB; runs go on across blanks, so "A
// B" gives the same piece.
std::vector<Piece> piecesOf(std::string_view utf8)
{
    // A document's tokens: a character followed by the pair it starts goes on with the run.
    struct Cutting {
        std::vector<Piece> pieces;
        bool runGoesOn = false;
    } cutting;
    forEachToken(
        utf8, TokenizeFor::Document,
        [](void *context, const TokenView &token) {
            auto &cutting = *static_cast<Cutting *>(context);
            if (token.samePlace) {
                cutting.runGoesOn = true;
                return 0;
            }
            const bool han = !leadingHan(token.text).empty();
            if (han && cutting.runGoesOn)
                cutting.pieces.back().text.append(token.text);
            else
                cutting.pieces.push_back({std::string(token.text), han});
            cutting.runGoesOn = false;
            return 0;
        },
        &cutting);
    return std::move(cutting.pieces);
}

// Counts each word, and each Han substring of 1 to LongestCountedRun characters, over the whole
// text. Words and single characters are kept at any count, longer runs only when they stand at
// least twice. With a run ABA and LongestCountedRun 2, A|2 and B|1 are kept, while AB and BA are
// dropped. The tokens come in no set order.
std::vector<std::string> countedTokensOf(std::string_view utf8)
{
    const std::vector<Piece> pieces = piecesOf(utf8);
    struct Count {
        int times = 0;
        bool single = false; // a character or a word, counted wherever it stands
    };
    std::unordered_map<std::string_view, Count> counts;
    const auto tally = [&counts](std::string_view token, bool single) {
        Count &count = counts[token];
        ++count.times;
        count.single = single;
    };
    for (const Piece &piece : pieces) {
        if (!piece.han) {
            tally(piece.text, true);
            continue;
        }
        const std::string_view run = piece.text;
        for (size_t start = 0; start < run.size();
             start += size_t(utf8Length(static_cast<unsigned char>(run[start])))) {
            size_t end = start;
            for (int chars = 1; chars <= LongestCountedRun && end < run.size(); ++chars) {
                end += size_t(utf8Length(static_cast<unsigned char>(run[end])));
                tally(run.substr(start, end - start), chars == 1);
            }
        }
    }
    std::vector<std::string> tokens;
    for (const auto &[token, count] : counts) {
        if (count.single || count.times > 1)
            tokens.push_back(countedToken(token, count.times));
    }
    return tokens;
}

int forEachToken(std::string_view utf8, TokenizeFor purpose, TokenSink sink, void *context)
{
    return Cutter(purpose, sink, context).cut(utf8);
}

std::vector<Token> tokensOf(std::string_view utf8, TokenizeFor purpose)
{
    std::vector<Token> tokens;
    forEachToken(
        utf8, purpose,
        [](void *context, const TokenView &token) {
            static_cast<std::vector<Token> *>(context)->push_back(
                {std::string(token.text), token.start, token.end, token.samePlace});
            return 0;
        },
        &tokens);
    return tokens;
}

namespace {

// What a table's tokenizer gives for its texts: their words, or their counted tokens.
enum class Table { Words, Counts };
// The tokenizer handle points at one of these; tokenize reads from it which table it serves, so
// deleteTokenizer has nothing to free.
Table wordsTable = Table::Words;
Table countsTable = Table::Counts;

int createTokenizer(void *, const char **arguments, int count, Fts5Tokenizer **out)
{
    // No arguments select the words table, and exactly CountsArgument selects the counts table.
    // Any other arguments are an error, though *out is still set.
    const bool counts = count == 1 && std::string_view(arguments[0]) == CountsArgument;
    *out = reinterpret_cast<Fts5Tokenizer *>(counts ? &countsTable : &wordsTable);
    return count == 0 || counts ? SQLITE_OK : SQLITE_ERROR;
}

void deleteTokenizer(Fts5Tokenizer *)
{
}

using Fts5TokenCallback = int (*)(void *, int, const char *, int, int, int);

// A query's or an indexed text's tokens, straight to the engine.
int giveTokens(std::string_view text, TokenizeFor purpose, void *context, Fts5TokenCallback xToken)
{
    struct Call {
        void *context;
        Fts5TokenCallback xToken;
    } call {context, xToken};
    return forEachToken(
        text, purpose,
        [](void *context, const TokenView &token) {
            auto *call = static_cast<Call *>(context);
            return call->xToken(call->context, token.samePlace ? FTS5_TOKEN_COLOCATED : 0, token.text.data(),
                int(token.text.size()), token.start, token.end);
        },
        &call);
}

// A title's tokens, apart from those of texts. Offsets are into what the engine gave, mark and all.
int giveTitleTokens(std::string_view title, void *context, Fts5TokenCallback xToken)
{
    for (const Token &token : tokensOf(title, TokenizeFor::Document)) {
        const std::string stored = titleToken(token.text);
        const int result = xToken(context, token.samePlace ? FTS5_TOKEN_COLOCATED : 0, stored.data(),
            int(stored.size()), token.start + 1, token.end + 1);
        if (result != SQLITE_OK)
            return result;
    }
    return SQLITE_OK;
}

// A text's counted tokens: the table keeps no places, so every token is given at the start.
int giveCountedTokens(std::string_view text, void *context, Fts5TokenCallback xToken)
{
    for (const std::string &token : countedTokensOf(text)) {
        const int result = xToken(context, 0, token.data(), int(token.size()), 0, 0);
        if (result != SQLITE_OK)
            return result;
    }
    return SQLITE_OK;
}

// For a query, a string that begins with VerbatimMark, as TextMatch writes its tokens, goes to the
// engine as it stands without the mark, with offsets 1 to size; any other query text is cut as a
// query. For indexing, the counts table gets counted tokens, a text that begins with TitleMark
// gets title tokens, and anything else is cut as an indexed text.
int tokenize(Fts5Tokenizer *tokenizer, void *context, int flags, const char *text, int size, Fts5TokenCallback xToken)
{
    const std::string_view all(text, size_t(size > 0 ? size : 0));
    if (flags & FTS5_TOKENIZE_QUERY) {
        if (!all.empty() && all.front() == VerbatimMark)
            return xToken(context, 0, text + 1, size - 1, 1, size);
        return giveTokens(all, TokenizeFor::Query, context, xToken);
    }
    if (*reinterpret_cast<const Table *>(tokenizer) == Table::Counts)
        return giveCountedTokens(all, context, xToken);
    if (!all.empty() && all.front() == TitleMark)
        return giveTitleTokens(all.substr(1), context, xToken);
    return giveTokens(all, TokenizeFor::IndexedText, context, xToken);
}

} // namespace

void registerTokenizer(sqlite3 *db)
{
    fts5_api *api = sql::fts5Of(db);
    // One static struct serves every database, since its functions keep no state per database.
    static fts5_tokenizer tokenizer {createTokenizer, deleteTokenizer, tokenize};
    sql::check(db, api->xCreateTokenizer(api, TokenizerName, nullptr, &tokenizer, nullptr), "register the tokenizer");
}

} // namespace search
