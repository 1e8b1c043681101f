/*
 * Pins down the textcut position rules. Positions count from 1, and 0 means not found. Copies,
 * prefixes and suffixes clamp their start and length to the text instead of failing.
 */
#include "common/textcut.h"

#include <gtest/gtest.h>

using namespace textcut;

TEST(TextCut, PositionsCountFromOneAndZeroMeansNotFound)
{
    EXPECT_EQ(pos("b", "abcb"), 2);
    EXPECT_EQ(pos("a", "abc"), 1);
    EXPECT_EQ(pos("x", "abc"), 0);
    EXPECT_EQ(pos("", "abc"), 0);
    EXPECT_EQ(pos("abcd", "abc"), 0);
}

TEST(TextCut, CopiesAreClampedToTheText)
{
    // Worked example: copy("abcdef", 2, 100) starts at 'b' and its length is cut at the end of the
    // text, giving "bcdef". A start of 0 or below acts as 1.
    struct Case {
        std::int64_t p, n;
        const char *expected;
    } cases[] = {
        {1, 3, "abc"},
        {0, 2, "ab"},
        {-5, 2, "ab"},
        {2, 100, "bcdef"},
        {6, 1, "f"},
        {7, 1, ""},
        {3, 0, ""},
        {3, -1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(copy("abcdef", c.p, c.n), c.expected) << c.p << "," << c.n;
}

TEST(TextCut, FromLeftAndByteAt)
{
    EXPECT_EQ(from("abc", -3), "abc");
    EXPECT_EQ(from("abc", 1), "abc");
    EXPECT_EQ(from("abc", 3), "c");
    EXPECT_EQ(from("abc", 4), "");
    EXPECT_EQ(left("abc", -1), "");
    EXPECT_EQ(left("abc", 0), "");
    EXPECT_EQ(left("abc", 9), "abc");
    EXPECT_EQ(byteAt("abc", 2), "b");
    EXPECT_EQ(byteAt("abc", 4), "");
    EXPECT_EQ(byteAt("abc", 0), "");
    EXPECT_EQ(byteAt("", 1), "");
}

TEST(TextCut, BeforeAndAfterTheFirstMark)
{
    EXPECT_EQ(beforeFirst("a_b_c", "_"), "a");
    // With no mark, beforeFirst gives empty text while afterFirst gives the whole text, so the two
    // do not complement each other when the mark is missing.
    EXPECT_EQ(beforeFirst("abc", "_"), "");
    EXPECT_EQ(beforeFirst("_abc", "_"), "");
    EXPECT_EQ(afterFirst("a_b_c", "_"), "b_c");
    EXPECT_EQ(afterFirst("abc", "_"), "abc");
    EXPECT_EQ(afterFirst("abc_", "_"), "");
    EXPECT_EQ(afterFirst("x title=\"n\"", "title=\""), "n\"");
}
