// The tokenizer on its own and inside SQLite's full-text engine: what text becomes, and which
// queries then find it.
#include "client/core/search/paperdatabase.h"
#include "client/core/search/tokenizer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace search;

namespace {

// Tokens as text: a token at the place of the one before it is written "+pair".
std::vector<std::string> cut(const char *utf8, TokenizeFor purpose)
{
    // Each token is written as its text, with "+" in front when its samePlace flag is set; "电磁" as
    // a document gives 电, +电磁, 磁.
    std::vector<std::string> shown;
    for (const Token &token : tokensOf(utf8, purpose))
        shown.push_back((token.samePlace ? "+" : "") + token.text);
    return shown;
}

// One text and the tokens expected for each purpose. An empty indexed list is replaced by the
// document's list in the check.
struct TokenCase {
    const char *name;
    const char *text;
    std::vector<std::string> document;
    std::vector<std::string> indexed; // where it differs from the document's
    std::vector<std::string> asked;
};

// In these cases a document gives every Han character and, at the same place, the pair it begins.
// The indexed text differs only in runs of three or more, where the inner characters give way to
// pairs at places of their own.
const TokenCase TokenCases[] = {
    {"one Han character", "电", {"电"}, {}, {"电"}},
    {"two Han characters", "电磁", {"电", "+电磁", "磁"}, {}, {"电磁"}},
    {"many Han characters", "电磁感应", {"电", "+电磁", "磁", "+磁感", "感", "+感应", "应"},
        {"电", "+电磁", "磁感", "感应", "应"}, {"电磁", "磁感", "感应"}},
    {"Latin and digits mixed", "CO2 与 H2O 在 2023 年", {"co2", "与", "h2o", "在", "2023", "年"}, {},
        {"co2", "与", "h2o", "在", "2023", "年"}},
    {"digits between Han characters", "第3秒内", {"第", "3", "秒", "+秒内", "内"}, {}, {"第", "3", "秒内"}},
    {"full-width letters, digits and space", "ＡＢＣ１２３　电　磁", {"abc123", "电", "+电磁", "磁"}, {},
        {"abc123", "电磁"}},
    {"compatibility forms", "x² ﬁnd ①", {"x2", "find", "1"}, {}, {"x2", "find", "1"}},
    {"case folded beyond ASCII", "Energy ΣΑΣ ÀB", {"energy", "σασ", "àb"}, {}, {"energy", "σασ", "àb"}},
    {"punctuation parts runs", "电磁，感应。f(x)=1", {"电", "+电磁", "磁", "感", "+感应", "应", "f", "x", "1"}, {},
        {"电磁", "磁", "感应", "应", "f", "x", "1"}},
    {"justification spaces and line ends inside a run", "电 磁  感\n应",
        {"电", "+电磁", "磁", "+磁感", "感", "+感应", "应"}, {"电", "+电磁", "磁感", "感应", "应"},
        {"电磁", "磁感", "感应"}},
    {"blanks between Han and Latin part them", "电 ab 磁", {"电", "ab", "磁"}, {}, {"电", "ab", "磁"}},
    {"nothing to index", " ，。！\n", {}, {}, {}},
};

class Tokens : public testing::TestWithParam<TokenCase> { };

TEST_P(Tokens, OfDocumentsIndexedTextsAndQueries)
{
    // The same text is cut for each of the three purposes, and each list is compared in order,
    // places included.
    const TokenCase &c = GetParam();
    EXPECT_EQ(cut(c.text, TokenizeFor::Document), c.document);
    EXPECT_EQ(cut(c.text, TokenizeFor::IndexedText), c.indexed.empty() ? c.document : c.indexed);
    EXPECT_EQ(cut(c.text, TokenizeFor::Query), c.asked);
}

// Test names may hold only letters, digits and underscores, so every other byte becomes '_':
// "full-width letters, digits and space" is named full_width_letters__digits_and_space. Two names
// that map alike would clash.
INSTANTIATE_TEST_SUITE_P(Table, Tokens, testing::ValuesIn(TokenCases), [](const auto &info) {
    std::string name = info.param.name;
    for (char &c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(Tokens, CountedAreEveryCharacterAndWordAndTheRunPiecesThatStandTwice)
{
    // Each entry is "token|count", sorted because order is not part of the result. The blank does
    // not part 电磁电 磁, so the run 电磁电磁 gives 电磁 twice and 磁电 once, and only the pair seen twice is
    // kept. AB and ab fold into ab|2, and x stands once.
    std::vector<std::string> counted = countedTokensOf("电磁电 磁，AB ab x");
    std::sort(counted.begin(), counted.end());
    EXPECT_EQ(counted, (std::vector<std::string> {"ab|2", "x|1", "电|2", "电磁|2", "磁|2"}));

    // A run longer than the longest piece counted: its pieces are, and it is not.
    const std::vector<std::string> longRun = countedTokensOf("一二三四五六七，一二三四五六七");
    // Looks for an exact "token|count" entry, count included.
    const auto holds = [&](const char *token) {
        return std::find(longRun.begin(), longRun.end(), token) != longRun.end();
    };
    EXPECT_TRUE(holds("一二三四五六|2"));
    EXPECT_TRUE(holds("二三四五六七|2"));
    EXPECT_FALSE(holds("一二三四五六七|2"));
}

TEST(Tokens, OffsetsNameTheCharactersOfTheText)
{
    // "a", then 电磁 after a blank: 3 bytes a character.
    const std::vector<Token> tokens = tokensOf("a 电 磁", TokenizeFor::Document);
    // Begin and end are byte offsets, with the end excluded; the pair 电磁 begins with 电 and ends
    // with 磁, spanning the blank between them.
    const std::vector<Token> expected = {
        {"a", 0, 1, false}, {"电", 2, 5, false}, {"电磁", 2, 9, true}, {"磁", 6, 9, false}};
    EXPECT_EQ(tokens, expected);
}

TEST(Tokens, BrokenUtf8IsPassedOver)
{
    // The literal is split so that "cd" is not read as more hex digits of the \x94 escape. \xFF is
    // never valid in UTF-8, and \xE7\x94 is a three-byte character cut short.
    EXPECT_EQ(cut("ab\xFF\xE7\x94"
                  "cd",
                  TokenizeFor::Document),
        (std::vector<std::string> {"ab", "cd"}));
}

// The index over the tokenizer, with each text as a document of its own.
class FullText {
public:
    // m_dir is declared before m_db, so the folder is made before the database opens in it;
    // swapping the fields would use m_dir before it is constructed.
    FullText()
        : m_db(m_dir.filePath("paperindex.db"), PaperDatabase::Role::Writer)
    {
    }

    void add(const char *text)
    {
        const QString path = m_dir.filePath("paper.txt");
        m_db.put({path, Kind::Document, 1, 1, {}, {}}, {{"x", path, {}, text, {}}}, true);
    }

    // True when the search returns any result at all.
    bool finds(const char *words) { return !m_db.search(QString::fromUtf8(words), 0).empty(); }

private:
    QTemporaryDir m_dir;
    PaperDatabase m_db;
};

struct MatchCase {
    const char *text;
    const char *query;
    bool found;
};

TEST(FullTextTable, FindsHanPhrasesWhateverTheirSpacing)
{
    // Query words parted by a blank must each be found, as the 光合 case shows. A query run must
    // appear in order, with no punctuation between its characters, as 感电 and 电磁，感应 show.
    const MatchCase cases[] = {
        {"下列关于电磁感应现象的说法", "电磁感应", true},
        {"下列关于电 磁 感 应现象的说法", "电磁感应", true},
        {"下列关于电磁\n感应现象的说法", "电磁感应", true},
        {"下列关于电磁感应现象的说法", "磁", true},
        {"下列关于电磁感应现象的说法", "感电", false},
        {"下列关于电磁，感应现象的说法", "电磁感应", false},
        {"下列关于电磁感应现象的说法", "电磁 现象", true},
        {"下列关于电磁感应现象的说法", "电磁 光合", false},
        {"Ｈ２Ｏ 的 质量", "h2o", true},
        {"2006年 高考 真题（三）", "真题（三）", true},
        {"2006年 高考 真题（三）", "2006年高考", true},
        {"2006年 高考 真题（三）", "真题三", false},
        {"见第3题目", "第3题", true},
        {"问题1", "题1", true},
        {"题目1", "题1", false},
        {"1问题", "1题", false},
        {"下列关于电磁感应现象的说法", "电 说", true},
        {"下列关于电磁感应现象的说法", "电 光", false},
        {"下列关于电磁感应现象的说法", "磁 感应现象", true},
        {"下列关于电磁感应现象的说法", "关于电磁感应现象的", true},
        {"下列关于电磁感应现象的说法", "关于电磁感应现像的", false},
        {"The Channel Component", "channel-component", true},
        {"The Channel Component", "component-channel", false},
    };
    for (const MatchCase &c : cases) {
        // A fresh table for each case, so a text added earlier cannot answer a later query.
        FullText table;
        table.add(c.text);
        EXPECT_EQ(table.finds(c.query), c.found) << c.text << " / " << c.query;
    }
}

} // namespace
