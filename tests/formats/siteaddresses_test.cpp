/*
 * Tests LastUrlSegment, which returns everything after the last '/' unchanged, including any query
 * and line ends. Text with no slash comes back whole, and a trailing slash gives empty text.
 */
#include "formats/siteaddresses.h"

#include <gtest/gtest.h>

TEST(SiteAddresses, LastUrlSegmentIsTheFilesNameOnTheSite)
{
    const struct {
        const char *address;
        const char *name;
    } cases[] = {
        {"http://h/doc/a b.doc", "a b.doc"},
        {"a b.doc", "a b.doc"},
        {"http://h/update/", ""},
        {"http://h/update/setup.exe?v=2", "setup.exe?v=2"},
        {"http://h/update/setup.exe\r\n", "setup.exe\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formats::LastUrlSegment(c.address), c.name) << c.address;
}
