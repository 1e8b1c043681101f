/*
 * Checks three helpers from core. Server base addresses are built from a host string. A .swf file
 * name is derived from a document address. Icon images are written to ICO bytes and read back.
 */
#include "client/core/global.h"
#include "client/core/globalunit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using namespace core;

TEST(GlobalUnit, BaseAddressesKeepTheHostAsGiven)
{
    const formats::BaseAddresses a = formats::BuildBaseAddresses("127.0.0.1:8080");
    EXPECT_EQ(a.soft, "http://127.0.0.1:8080/soft/");
    EXPECT_EQ(a.swf, "http://127.0.0.1:8080/swf/");
    EXPECT_EQ(a.doc, "http://127.0.0.1:8080/doc/");
    EXPECT_EQ(a.update, "http://127.0.0.1:8080/update/");
    EXPECT_EQ(formats::BuildBaseAddresses("").soft, "http:///soft/");
}

TEST(GlobalUnit, SwfNameFromUrl)
{
    // The name after the last slash is cut at its first dot and given "swf". So "a.b.doc" becomes
    // "a.swf", and a dot in a folder name does not count. No name leaves just "swf".
    const std::pair<const char *, const char *> cases[] = {
        {"http://h/doc/0101_a_b_c_d_12_x.doc", "0101_a_b_c_d_12_x.swf"},
        {"a.b.doc", "a.swf"},
        {"http://h/doc/nodot", "swf"},
        {"", "swf"},
        {"http://h/doc/", "swf"},
        {"x/y.z/name.doc", "name.swf"},
    };
    for (const auto &[address, expected] : cases)
        EXPECT_EQ(SwfNameFromUrl(address), expected) << address;
}

TEST(GlobalUnit, IconsRoundTripThroughIcoBytes)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(10, 200, 30, 255));
    image.setPixel(3, 4, qRgba(255, 0, 0, 255));
    // The pixel set at (3, 4) must come back exactly. Bytes that are no icon give a null image.
    const std::string bytes = IconToString(image);
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\0", 4)) << "ICO header";
    const QImage back = iconFromString(bytes);
    ASSERT_EQ(back.size(), QSize(16, 16));
    EXPECT_EQ(back.pixel(3, 4), qRgba(255, 0, 0, 255));
    EXPECT_EQ(back.pixel(0, 0), qRgba(10, 200, 30, 255));
    EXPECT_TRUE(iconFromString("not an icon").isNull());
}
