// The texts the workers derive from addresses and write into cells.
#include "client/core/downloads/downnames.h"

#include <gtest/gtest.h>

using namespace downloads;

TEST(DownNames, ProgressTextRoundsHalfAwayAndStopsShortOfDone)
{
    // Rounding is half away from zero: 3745/10000 is 37.45% and shows 37.5%, while 3744 shows
    // 37.4%. A complete transfer, even 200 MB of 200 MB, still shows 99.9%.
    const struct {
        // A total of 0 or -1 shows the bytes received instead: 1536 B is 1.5 KB and 1258291 B is
        // 1.2 MB.
        std::int64_t received, total;
        const char *text;
    } cases[] = {
        {0, 1000, "0.0%"},
        {375, 1000, "37.5%"},
        {3745, 10000, "37.5%"},
        {3744, 10000, "37.4%"},
        {999, 1000, "99.9%"},
        {999600, 1000000, "99.9%"},
        {1000000, 1000000, "99.9%"},
        {0, 0, "0 B"},
        {1536, -1, "1.5 KB"},
        {1258291, -1, "1.2 MB"},
        {200LL << 20, 200LL << 20, "99.9%"},
    };
    // The streamed pair names the failing case in the test output.
    for (const auto &c : cases)
        EXPECT_EQ(progressText(c.received, c.total), c.text) << c.received << "/" << c.total;
}

TEST(DownNames, ElapsedTextIsATimeOfDay)
{
    using std::chrono::milliseconds;
    EXPECT_EQ(elapsedText(milliseconds(0)), "00:00:00");
    // 999 ms shows 00:00:00, so a part of a second is dropped rather than rounded.
    EXPECT_EQ(elapsedText(milliseconds(999)), "00:00:00");
    // 3723000 ms is 3723 s, which is 1 h 2 min 3 s.
    EXPECT_EQ(elapsedText(milliseconds(3723000)), "01:02:03");
    // 25 h 10 s shows 01:00:10, so the hours wrap at 24.
    EXPECT_EQ(elapsedText(milliseconds((25LL * 3600 + 10) * 1000)), "01:00:10");
}

TEST(DownNames, AddressParts)
{
    EXPECT_EQ(EncodeSpace("http://h/doc/a b c.doc"), "http://h/doc/a%20b%20c.doc");
    // requestAddress escapes spaces like EncodeSpace and also bytes 0x80 and above and control
    // bytes, while an existing %20 is left unchanged.
    EXPECT_EQ(requestAddress("http://h/doc/a b\xC4\xEA.doc"), "http://h/doc/a%20b%C4%EA.doc");
    EXPECT_EQ(requestAddress("http://h/swf/14_a%20b\x01.swf"), "http://h/swf/14_a%20b%01.swf");
    EXPECT_EQ(baseName("01_01_001_002_003_120_name.doc"), "01_01_001_002_003_120_name");
    // With no dot the base name is empty, not the whole text.
    EXPECT_EQ(baseName("noextension"), "");
    EXPECT_EQ(afterLastUnderscore("01_a_b"), "b");
    // With no underscore the whole text is returned.
    EXPECT_EQ(afterLastUnderscore("ab"), "ab");
    EXPECT_EQ(afterLastUnderscore(""), "");
}

TEST(DownNames, ReadListNameIsTheDisplayPartOfTheLastSegment)
{
    // The expected name is the last path segment, cut at its last dot and then taken after its
    // last underscore. A dot only in a folder leaves a segment without one, which gives "".
    const struct {
        const char *reference;
        const char *name;
    } cases[] = {
        {"01_01_001_002_003_120_2009 x.doc", "2009 x"},
        {"/home/u/swf/01_a_b.swf", "b"},
        {"/home/u.v/swf/01_a_b.swf", "b"}, // a "." in a folder does not cut the name
        {"http://www.site.example/doc/01_a_b.doc", "b"},
        {"plain.swf", "plain"},
        {"nodot", ""},
        {"/home/u.v/nodot", ""},
    };
    // The reference is streamed so a failure names its case.
    for (const auto &c : cases)
        EXPECT_EQ(ReadListName(c.reference), c.name) << c.reference;
}
