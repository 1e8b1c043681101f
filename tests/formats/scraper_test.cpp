/*
 * Tests ParsePage, which cuts a list page into TShiTiNode entries, one per GBK marker in page
 * order, and the cache-file helpers. Each entry's full name is the title attribute that follows
 * its marker. The field after the fifth underscore becomes the size in KB, and the text after the
 * sixth underscore up to the dot becomes the name. The head is the full name's first byte. The
 * cases expect the real-paper kind for names starting "01" and the mock kind for all others.
 */
#include "common/gbk.h"
#include "formats/scraper.h"

#include <gtest/gtest.h>

using formats::TShiTiNode;

namespace {

// Goes through gbk::literal so that markers and names match the page bytes byte for byte.
std::string lit(const char *utf8)
{
    return gbk::literal(utf8);
}

const std::string kMarker = lit("<td>名称:");

// One table row of a list page as the site writes it.
std::string row(const std::string &fullName)
{
    return "<tr>" + kMarker + "<a href=\"/doc/x\" title=\"" + fullName + "\">" + fullName + "</a></td></tr>\r\n";
}

TShiTiNode entry(const char *kind, std::string head, std::string name, std::string size, std::string fullName)
{
    return {lit(kind), std::move(head), std::move(name), std::move(size), std::move(fullName)};
}

} // namespace

namespace catalog {
// Lets a failing comparison print each entry's five fields instead of raw bytes.
void PrintTo(const TShiTiNode &node, std::ostream *out)
{
    *out << "{" << node.ShiTiKind << ", " << node.ShiTiHead << ", " << node.ShiTiName << ", " << node.ShiTiSize << ", "
         << node.ShiTiFullName << "}";
}
} // namespace catalog

TEST(ParsePage, CutsEntriesAsTheRulesSay)
{
    // Worked example: this name gives size "356 KB" from the field after the fifth underscore,
    // name "Algebra" between the sixth underscore and the dot, head "0" from its first byte, and
    // the real-paper kind.
    const std::string algebra = "01_11_022_033_000_356_Algebra.doc";
    const std::string chinese = "02_11_022_000_000_88_" + lit("语文模拟") + ".doc";
    const struct Case {
        const char *what;
        std::string page;
        std::vector<TShiTiNode> entries;
    } cases[] = {
        {"no marker", "<html><td>name:</td></html>", {}},
        {"real paper", row(algebra), {entry("真", "0", "Algebra", "356 KB", algebra)}},
        {"mock paper, Chinese name", row(chinese), {entry("模", "0", lit("语文模拟"), "88 KB", chinese)}},
        {"mock answers", row("15_1_2_3_4_9_Ans.doc"), {entry("模", "1", "Ans", "9 KB", "15_1_2_3_4_9_Ans.doc")}},
        {"three markers in page order, equal names kept",
            row("01_a_b_c_d_1_X.doc") + row("02_a_b_c_d_2_Y.doc") + row("01_a_b_c_d_1_X.doc"),
            {entry("真", "0", "X", "1 KB", "01_a_b_c_d_1_X.doc"), entry("模", "0", "Y", "2 KB", "02_a_b_c_d_2_Y.doc"),
                entry("真", "0", "X", "1 KB", "01_a_b_c_d_1_X.doc")}},
        {"missing title takes the next entry's", "<tr>" + kMarker + "<b>lonely</b></tr>" + row("01_a_b_c_d_5_Next.doc"),
            {entry("真", "0", "Next", "5 KB", "01_a_b_c_d_5_Next.doc"),
                entry("真", "0", "Next", "5 KB", "01_a_b_c_d_5_Next.doc")}},
        {"after the last title, from the seventh byte up to the next quote",
            row("01_a_b_c_d_5_Last.doc") + kMarker + "123456full\"",
            {entry("真", "0", "Last", "5 KB", "01_a_b_c_d_5_Last.doc"), entry("模", "f", "", " KB", "full")}},
        {"no quote after the title", kMarker + "title=\"01_a_b_c_d_5_Open.doc", {entry("模", "", "", " KB", "")}},
        {"fewer than six underscores", row("abc.doc"), {entry("模", "a", "abc", " KB", "abc.doc")}},
        {"no dot after the sixth underscore", row("01_a_b_c_d_7_NoDot"),
            {entry("真", "0", "", "7 KB", "01_a_b_c_d_7_NoDot")}},
        {"marker at the very end", "<p>x</p>" + kMarker, {entry("模", "", "", " KB", "")}},
    };
    // In the case of a missing title, the marker with no title of its own takes the next title in
    // the page, so one row yields two equal entries.
    for (const Case &c : cases)
        EXPECT_EQ(formats::ParsePage(c.page), c.entries) << c.what;
}

TEST(ParsePage, CachedTextWithCrLfGivesTheSameEntries)
{
    const std::string page = row("01_a_b_c_d_1_One.doc") + row("02_a_b_c_d_2_Two.doc");
    std::string unix = page;
    // Removing every '\r' models a page saved with Unix line ends; the entries must not depend on
    // the line ends.
    std::erase(unix, '\r');
    EXPECT_EQ(formats::ParsePage(page), formats::ParsePage(unix));
}

TEST(ParsePage, TakesAtMostTheEntriesAskedForAndSaysWhenItLeftSomeOut)
{
    const std::string three = row("01_a_b_c_d_1_One.doc") + row("01_a_b_c_d_2_Two.doc") + row("01_a_b_c_d_3_Three.doc");
    const std::vector<TShiTiNode> all = formats::ParsePage(three);
    const struct {
        std::size_t most;
        std::size_t taken;
        bool cut;
    } cases[] = {{0, 0, true}, {2, 2, true}, {3, 3, false}, {4, 3, false}};
    for (const auto &c : cases) {
        const formats::ParsedPage parsed = formats::ParsePage(three, c.most);
        EXPECT_EQ(parsed.entries, std::vector<TShiTiNode>(all.begin(), all.begin() + long(c.taken))) << c.most;
        EXPECT_EQ(parsed.cut, c.cut) << c.most;
    }
    EXPECT_FALSE(formats::ParsePage("", 0).cut) << "an empty page leaves nothing out";
}

TEST(CacheFiles, NamesAndCounts)
{
    // Each '/' in the category path becomes '_', so "../x/" cannot name a file outside the cache
    // folder.
    EXPECT_EQ(formats::CacheFileName("01/011/"), "01_011_.dat");
    EXPECT_EQ(formats::CacheFileName("01/011/022/033/"), "01_011_022_033_.dat");
    EXPECT_EQ(formats::CacheFileName("../x/"), ".._x_.dat") << "no separator survives";

    EXPECT_EQ(formats::CountCachedPapers(""), 0u);
    // Rows are counted by "<tr>" occurrences. "<tr<tr>>" holds "<tr>" only once, so two rows plus
    // that text count 3.
    EXPECT_EQ(formats::CountCachedPapers(row("a") + row("b") + "<tr<tr>>"), 3u);
    EXPECT_EQ(formats::CountCachedPapers("<tr><tr>"), 2u);
}
