/*
 * Checks that core::IconToString turns a 16×16 image into bytes that start with an ICO header,
 * that core::iconFromString reads them back with the same size and pixels, and that bytes which
 * are no icon give a null image.
 */
#include "client/core/iconcell.h"

#include <gtest/gtest.h>

TEST(IconCell, IconsRoundTripThroughIcoBytes)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(10, 200, 30, 255));
    image.setPixel(3, 4, qRgba(255, 0, 0, 255));
    const std::string bytes = core::IconToString(image);
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\0", 4)) << "ICO header";
    const QImage back = core::iconFromString(bytes);
    ASSERT_EQ(back.size(), QSize(16, 16));
    EXPECT_EQ(back.pixel(3, 4), qRgba(255, 0, 0, 255));
    EXPECT_EQ(back.pixel(0, 0), qRgba(10, 200, 30, 255));
    EXPECT_TRUE(core::iconFromString("not an icon").isNull());
}
