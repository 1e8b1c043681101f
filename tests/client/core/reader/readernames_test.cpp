/*
 * Tests how a paper's full name on the site gives its answer sheet's name and a search address for
 * its answer. For example, "01_a_b_c_d_96_my paper.doc" gives "14_a_b_c_d_my%20paper.swf": the
 * leading 01 becomes 14 (02 becomes 15), the size field is dropped, spaces become %20, and the
 * extension becomes swf. Names starting 14 or 15, which are already answer sheets, give no answer.
 */
#include "client/core/reader/readernames.h"
#include "common/gbk.h"

#include <gtest/gtest.h>

namespace {
// Turns a UTF-8 literal into GBK bytes, the form these names have on the site.
std::string lit(const char *utf8)
{
    return gbk::literal(utf8);
}
} // namespace

TEST(ReaderNames, AnswerNamesDropTheSizeFieldAndEncodeSpaces)
{
    const struct {
        std::string fullName;
        std::optional<std::string> answer;
    } cases[] = {
        {"01_a_b_c_d_96_my paper.doc", "14_a_b_c_d_my%20paper.swf"},
        {"02_a_b_c_d_55_n.doc", "15_a_b_c_d_n.swf"},
        {lit("01_01_001_002_003_120_2009年 语文.doc"), lit("14_01_001_002_003_2009年%20语文.swf")},
        {"01_a_b_c.doc", "14_a_b_c.swf"}, // fewer than six "_": every field stays
        {".1_a.doc", "14swf"}, // the "." before the third character
        {"01.doc", "14.swf"}, // the "." is the third character
        {"02_nodot", "15swf"},
        {"14_a_b_c_d_96_n.doc", std::nullopt}, // an answer sheet has no answer sheet
        {"15_a_b_c_d_96_n.doc", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reader::answerName(c.fullName), c.answer) << c.fullName;
}

TEST(ReaderNames, DelSizeField)
{
    // Only the sixth "_"-separated field goes: in "a_b_c_d_e_f_g_h" that is "f", and a name with
    // five "_" loses nothing.
    EXPECT_EQ(reader::DelSizeField("01_a_b_c_d_96_name.doc"), "01_a_b_c_d_name.doc");
    EXPECT_EQ(reader::DelSizeField("a_b_c_d_e_f_g_h"), "a_b_c_d_e_g_h");
    EXPECT_EQ(reader::DelSizeField("a_b_c_d_e_f"), "a_b_c_d_e_f");
}

TEST(ReaderNames, AnswerSearch)
{
    // The words arrive as GBK but come out percent-encoded as UTF-8, and the "&" becomes %26, so
    // it stays inside the query value.
    EXPECT_EQ(reader::answerSearchUrl("https://s.example/q?wd=", lit("2009年 语文&x")).toEncoded(),
        "https://s.example/q?wd=2009%E5%B9%B4%20%E8%AF%AD%E6%96%87%26x%20%E7%AD%94%E6%A1%88");
}
