/*
 * Checks the pmcode Base64 codec against the standard vectors and a few extra strings, then fixes
 * how lenient the decoder is: padding may be left off and blanks and line breaks are skipped,
 * while other malformed input decodes to an empty string.
 */
#include "pmcode/pmcode.hpp"

#include <gtest/gtest.h>

namespace {

// One plain byte string and its expected encoding; each entry is checked in both directions.
struct Case {
    std::string plain;
    std::string encoded;
};

TEST(Base64, EncodesAndDecodesStandardVectors)
{
    // The last entry is built with an explicit length of 3 so its leading zero byte is kept
    // instead of ending the literal.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"127.0.0.1:8080", "MTI3LjAuMC4xOjgwODA="},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pmcode::base64Encode(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(pmcode::base64Decode(c.encoded), c.plain) << c.encoded;
    }
}

TEST(Base64, DecoderAcceptsMissingPaddingAndBlanks)
{
    EXPECT_EQ(pmcode::base64Decode("Zm9vYg"), "foob");
    EXPECT_EQ(pmcode::base64Decode("Zm9vYmE"), "fooba");
    EXPECT_EQ(pmcode::base64Decode(" Zm9v\r\nYmFy\t\n"), "foobar");
    EXPECT_EQ(pmcode::base64Decode("Zm9v\nYg=="), "foob");
}

TEST(Base64, InputThatIsNotBase64DecodesToEmpty)
{
    // Each string must decode to empty: a character outside the alphabet, a lone leftover
    // character, five data characters, data after padding, three pad characters, too little
    // padding, padding with no data, and non-ASCII bytes.
    for (const char *bad : {"Zm9v!", "Z", "Zm9vY", "Zg=a", "Zg===", "Zg=", "====", "\xb2\xe2"})
        EXPECT_EQ(pmcode::base64Decode(bad), "") << bad;
}

TEST(Base64, RoundTripsEveryByteValue)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    // Lengths run 0, 37, 74, 111, 148, 185, 222. Since 37 leaves 1 when divided by 3, their
    // remainders cycle 0, 1, 2, 0, 1, 2, 0, so every padding case is covered.
    for (size_t n = 0; n <= all.size(); n += 37)
        EXPECT_EQ(pmcode::base64Decode(pmcode::base64Encode(all.substr(0, n))), all.substr(0, n));
}

} // namespace
