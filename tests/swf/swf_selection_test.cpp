// Selecting text on a page: a drag between two points takes the characters between the ones
// nearest them in reading order, whichever way it went, and copies them line by line.
#include "swf/textselection.h"

#include <gtest/gtest.h>

namespace {

// A line of characters 100 twips wide and 200 high, from x, at y.
swf::TextLine line(const QString &text, double x, double y)
{
    swf::TextLine made;
    made.text = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        made.boxes.emplace_back(x + 100.0 * double(i), y, 100, 200);
        made.origins.push_back(swf::TextOrigin::Code);
    }
    return made;
}

// Two columns read left then right: "一、选择题" over "ABCD" on the left, "第二列" on the right.
const std::vector<swf::TextLine> page = {
    line(QStringLiteral("一、选择题"), 0, 0),
    line(QStringLiteral("ABCD"), 0, 300),
    line(QStringLiteral("第二列"), 2000, 0),
};

TEST(SwfTextSelection, ADragTakesTheCharactersBetweenItsEndsInReadingOrder)
{
    const struct {
        const char *what;
        QPointF from, to;
        QString text;
    } cases[] = {
        {"within a line", {150, 100}, {350, 100}, QStringLiteral("、选择")},
        {"backwards", {350, 100}, {150, 100}, QStringLiteral("、选择")},
        {"onto the next line", {350, 100}, {150, 400}, QStringLiteral("择题\nAB")},
        {"across the column gap", {250, 400}, {2150, 100}, QStringLiteral("CD\n第二")},
        {"from outside the text", {-500, -500}, {50, 100}, QStringLiteral("一")},
        {"past a line's end", {50, 400}, {700, 400}, QStringLiteral("ABCD")},
        {"a click", {120, 100}, {120, 100}, QStringLiteral("、")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<swf::TextSelection> selected = swf::selectBetween(page, c.from, c.to);
        ASSERT_TRUE(selected);
        EXPECT_EQ(swf::selectedText(page, *selected), c.text);
    }
}

TEST(SwfTextSelection, TheWholePageAndWhereTheSelectionIsDrawn)
{
    const std::optional<swf::TextSelection> whole = swf::selectWhole(page);
    ASSERT_TRUE(whole);
    EXPECT_EQ(swf::selectedText(page, *whole), QStringLiteral("一、选择题\nABCD\n第二列"));

    const std::optional<swf::TextSelection> selected = swf::selectBetween(page, {350, 100}, {150, 400});
    ASSERT_TRUE(selected);
    const std::vector<QRectF> boxes = swf::selectionBoxes(page, *selected);
    ASSERT_EQ(boxes.size(), 2u) << "one box for the part of each line";
    EXPECT_EQ(boxes[0], QRectF(300, 0, 200, 200));
    EXPECT_EQ(boxes[1], QRectF(0, 300, 200, 200));
}

TEST(SwfTextSelection, APageWithoutTextSelectsNothing)
{
    const std::vector<swf::TextLine> none = {swf::TextLine {}};
    EXPECT_FALSE(swf::selectBetween(none, {0, 0}, {100, 100}));
    EXPECT_FALSE(swf::selectWhole(none));
    EXPECT_FALSE(swf::characterAt({}, {0, 0}));
}

} // namespace
