/*
 * Checks the download notice on its own: every showing restarts the caption at 3, the first tick
 * keeps 3, four more reach 0, the next hides it, and its button runs the callback and hides it.
 */
#include "frmdowntips.h"

#include <QPushButton>

#include <gtest/gtest.h>

TEST(DownTips, CountsDownFromEachShowingAndLeadsToTheDownloadingList)
{
    bool ledToList = false;
    downloads::TuFrmDownTips tips([&] { ledToList = true; });
    const auto caption = [&] { return tips.btnView()->text(); };
    tips.ShowNotice();
    EXPECT_EQ(caption(), QString::fromUtf8("请点击此处查看（3）"));
    tips.CountDown();
    EXPECT_EQ(caption(), QString::fromUtf8("请点击此处查看（3）"));
    tips.CountDown();
    tips.CountDown();
    tips.ShowNotice();
    EXPECT_EQ(caption(), QString::fromUtf8("请点击此处查看（3）")) << "showing again restarts the countdown";
    for (int tick = 0; tick < 4; ++tick)
        tips.CountDown();
    EXPECT_EQ(caption(), QString::fromUtf8("请点击此处查看（0）"));
    EXPECT_TRUE(tips.isVisible());
    tips.CountDown();
    EXPECT_FALSE(tips.isVisible());

    tips.ShowNotice();
    tips.btnView()->click();
    EXPECT_TRUE(ledToList);
    EXPECT_FALSE(tips.isVisible());
}
