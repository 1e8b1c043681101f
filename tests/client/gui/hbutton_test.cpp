/*
 * Tests THButton, an image button that picks its picture from its shown state, and hitTestHButton,
 * which decides whether a point on a button counts as a hit. Pictures are set directly with
 * setters or taken by index from an ImageList. The helpers make solid 30 by 30 pixmaps and compare
 * them pixel by pixel.
 */
#include "client/gui/widgets/hbutton.h"

#include <QTest>

#include <gtest/gtest.h>

using gui::THButton;

namespace {

QPixmap picture(QColor colour)
{
    QPixmap p(30, 30);
    p.fill(colour);
    return p;
}

// QPixmap has no equality operator, so both are turned into QImage, which compares size, format
// and pixels.
bool same(const QPixmap &a, const QPixmap &b)
{
    return a.toImage() == b.toImage();
}

} // namespace

// The width-to-height ratio decides the shape. At 36 by 18 (ratio 2) the whole rectangle hits. At
// 30 by 30 a circle centred at (15,15) with radius 15 is used. (1,1) lies 14 and 14 away from the
// centre, and 196 + 196 = 392 is more than 225, so it misses. (15,0) is exactly 15 away and also
// misses, because only points strictly inside count. Ratios of 0.9 (27/30) and 1.1 (33/30) are
// outside the round range, while 31/30 is inside it.
TEST(HButton, HitTestIsRoundOnlyForNearlySquareButtons)
{
    struct Case {
        int w, h, x, y;
        bool hit;
    } cases[] = {
        {36, 18, 0, 0, true}, // caption button: the whole rectangle
        {30, 30, 1, 1, false}, // corner outside the circle
        {30, 30, 15, 15, true}, // centre
        {30, 30, 15, 0, false}, // on the circle itself: not inside
        {27, 30, 0, 0, true}, // ratio exactly 0.9 counts as not square
        {33, 30, 0, 0, true}, // ratio exactly 1.1 counts as not square
        {31, 30, 0, 0, false}, // nearly square
    };
    for (const auto &c : cases)
        EXPECT_EQ(gui::hitTestHButton(c.w, c.h, c.x, c.y), c.hit) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
}

// Only the hot picture is set, and both the pressed and the disabled state show it.
TEST(HButton, MissingPicturesFallBackToTheNormalOne)
{
    THButton button;
    const QPixmap hot = picture(Qt::red);
    button.setPicHot(hot);
    button.resize(36, 18);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(button.shownState(), THButton::Pressed);
    EXPECT_TRUE(same(button.picture(), hot));
    button.SetEnabled(false);
    EXPECT_EQ(button.shownState(), THButton::Disabled);
    EXPECT_TRUE(same(button.picture(), hot));

    const QPixmap none = picture(Qt::gray);
    button.setPicNone(none);
    // Enabling and disabling again makes the disabled state pick its picture anew, now the one
    // just set.
    button.SetEnabled(true);
    button.SetEnabled(false);
    EXPECT_TRUE(same(button.picture(), none));
}

// A new button is 30 by 30, so the round hit test applies. A press at (1,1) misses the circle and
// keeps the Normal state, yet clicked and mouseDown each still fire once.
TEST(HButton, APressOutsideTheCircleKeepsTheNormalPictureButStillClicks)
{
    THButton button;
    button.setPicHot(picture(Qt::red));
    button.setPicDown(picture(Qt::blue));
    ASSERT_EQ(button.size(), QSize(30, 30));
    int clicks = 0, downs = 0;
    QObject::connect(&button, &THButton::clicked, [&] { ++clicks; });
    QObject::connect(&button, &THButton::mouseDown, [&] { ++downs; });

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(button.shownState(), THButton::Normal);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 1) << "the user's handler runs either way";

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(button.shownState(), THButton::Pressed);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(15, 15));
    // After release the state is Normal even though the mouse is still over the button.
    EXPECT_EQ(button.shownState(), THButton::Normal) << "release returns to normal, not hover";
}

// An index set before any list is only stored. Setting the same value again is a no-op, so the
// down index takes effect only after it changes from 0 to 1.
TEST(HButton, ImageListIndices)
{
    gui::ImageList list {picture(Qt::red), picture(Qt::green)};
    THButton button;
    button.setImageIndexDown(1);
    button.setImageList(&list);
    button.setImageIndexDown(1);
    button.setImageIndexHot(0);
    EXPECT_TRUE(same(button.picture(), list[0]));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_TRUE(same(button.picture(), list[0]))
        << "an index set before the list only stored it, and setting it again changed nothing";

    button.setImageIndexDown(0);
    button.setImageIndexDown(1);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_TRUE(same(button.picture(), list[1]));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(15, 15));

    // Changing the list entry and then setting the same index leaves the old pixmap shown, because
    // only a change of index reloads the picture.
    list[0] = picture(Qt::yellow);
    button.setImageIndexHot(0);
    EXPECT_TRUE(same(button.picture(), picture(Qt::red))) << "the same index again changes nothing";

    button.setImageIndexHot(5);
    EXPECT_TRUE(button.picture().isNull()) << "an index beyond the list clears the picture";
}
