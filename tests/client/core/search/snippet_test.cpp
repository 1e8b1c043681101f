// Where a query's words stand in a text, and the snippet a result shows.
#include "client/core/search/snippet.h"

#include <gtest/gtest.h>

using namespace search;

namespace {

QString markedSnippet(const char *text, const char *words, int maxChars = 80)
{
    const Query query = parseQuery(QString::fromUtf8(words));
    return snippetOf(text, hitsIn(text, query), maxChars).marked(u"[", u"]");
}

TEST(Snippet, MarksEveryHitOfEveryWord)
{
    struct Case {
        const char *text, *words, *snippet;
    };
    const Case cases[] = {
        {"下列关于电磁感应现象的说法", "电磁感应", "下列关于[电磁感应]现象的说法"},
        {"下列关于电 磁 感 应现象的说法", "电磁感应", "下列关于[电 磁 感 应]现象的说法"},
        {"电磁感应与电磁波", "电磁", "[电磁]感应与[电磁]波"},
        {"电磁感应与电磁波", "磁", "电[磁]感应与电[磁]波"},
        {"The Channel component and the channels", "channel COMPONENT", "The [Channel] [component] and the channels"},
        {"求 Ｈ２Ｏ 的质量", "h2o 质量", "求 [Ｈ２Ｏ] 的[质量]"},
        {"line one\n\n   line  two", "two", "line [two]"},
        {"no hit here", "电磁", "no hit here"},
        {"one line\ntwo line", "two", "[two] line"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(markedSnippet(c.text, c.words), QString::fromUtf8(c.snippet)) << c.text;
}

TEST(Snippet, StartsShortlyBeforeTheFirstHitAndKeepsToItsLength)
{
    const std::string text =
        std::string(100, 'x') + " 甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥 电磁感应 " + std::string(100, 'y');
    // Sixteen characters before the hit, thirty in all.
    EXPECT_EQ(markedSnippet(text.c_str(), "电磁感应", 30),
        QString::fromUtf8("辛壬癸子丑寅卯辰巳午未申酉戌亥 [电磁感应] yyyyyyyyy"));
}

TEST(Snippet, AHitCutByTheEndStaysMarked)
{
    EXPECT_EQ(markedSnippet("甲乙电磁感应", "电磁感应", 4), QString::fromUtf8("甲乙[电磁]"));
}

TEST(Snippet, HitsBeyondTheReachOfASnippetAreNotLookedFor)
{
    const std::string text = "电磁 " + std::string(500, 'x') + " 电磁";
    const Query query = parseQuery(QString::fromUtf8("电磁"));
    EXPECT_EQ(hitsIn(text, query).size(), 2u);
    EXPECT_EQ(hitsIn(text, query, snippetReach(80)), (std::vector<std::pair<int, int>> {{0, 6}}));
}

TEST(Snippet, ASnippetFindsHitsWhereverTheTextStartsCutting)
{
    // A word's first character standing alone before its hit, words in either order, a Latin
    // word, a compatibility ideograph (U+F900) that reads as its unified character (U+8C48), also
    // before that character itself, and a Kangxi radical (U+2F00) that reads as 一.
    struct Case {
        const char *text, *words, *snippet;
    };
    const Case cases[] = {
        {"电 abc 电 磁", "电磁", "电 abc [电 磁]"},
        {"abc 磁 电磁", "磁 电", "abc [磁] [电磁]"},
        {"xyz Ab 电磁", "ab 电磁", "xyz [Ab] [电磁]"},
        {"前文 \xEF\xA4\x80 在此", "\xE8\xB1\x88", "前文 [\xEF\xA4\x80] 在此"},
        {"前 \xEF\xA4\x80 后 \xE8\xB1\x88", "\xE8\xB1\x88", "前 [\xEF\xA4\x80] 后 [\xE8\xB1\x88]"},
        {"第\xE2\xBC\x80题 一", "一", "第[\xE2\xBC\x80]题 [一]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(markedSnippet(c.text, c.words), QString::fromUtf8(c.snippet)) << c.text;
}

TEST(Query, WordsWithoutTokensAreLeftOutAndOthersAreCutIntoTheirTokens)
{
    const Query query = parseQuery(QString::fromUtf8("  电磁 ， a\"b  "));
    ASSERT_EQ(query.words.size(), 2u);
    EXPECT_EQ(query.phrases, (std::vector<std::vector<std::string>> {{"电磁"}, {"a", "b"}}));
    EXPECT_TRUE(parseQuery(QString::fromUtf8("，。 ")).empty());
}

} // namespace
