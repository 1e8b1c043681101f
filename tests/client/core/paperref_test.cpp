// A paper's size as the site and the lists write it: "N KB" read into a number and written back,
// and what is not of that form read as unknown rather than as a wrong number; the name of the
// reading file an address names.
#include "client/core/paperref.h"

#include <gtest/gtest.h>

namespace {

TEST(PaperRefSize, TheSitesFormRoundTripsAndAnythingElseIsUnknown)
{
    const struct {
        const char *text;
        std::optional<std::int64_t> kilobytes;
        const char *written; // what the lists get back
    } cases[] = {
        {"356 KB", 356, "356 KB"},
        {" 7 KB ", 7, "7 KB"},
        {"12KB", 12, "12 KB"},
        {"0 KB", 0, "0 KB"},
        {"", std::nullopt, ""},
        {"KB", std::nullopt, ""},
        {"2 兆", std::nullopt, ""},
        {"1.5 KB", std::nullopt, ""},
        {"-3 KB", std::nullopt, ""},
        {"356", std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        core::PaperRef paper;
        paper.sizeKB = core::PaperRef::sizeFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(paper.sizeKB, c.kilobytes);
        EXPECT_EQ(paper.sizeText(), QString::fromUtf8(c.written));
    }
}

} // namespace

TEST(PaperRefNames, SwfNameFromUrl)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://h/doc/0101_a_b_c_d_12_x.doc", "0101_a_b_c_d_12_x.swf"},
        {"a.b.doc", "a.swf"},
        {"http://h/doc/nodot", "swf"},
        {"", "swf"},
        {"http://h/doc/", "swf"},
        {"x/y.z/name.doc", "name.swf"},
    };
    for (const auto &[address, expected] : cases)
        EXPECT_EQ(core::SwfNameFromUrl(address), expected) << address;
}
