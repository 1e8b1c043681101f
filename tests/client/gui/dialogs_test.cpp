#include "frmabout.h"
#include "frmtips.h"
#include "memorystatus.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

TEST(Dialogs, AboutBoxShowsTheMemoryFiguresInBytes)
{
    gui::TuFrmAbout about("http://127.0.0.1/", nullptr);
    about.show();
    const auto memory = platform::ReadMemoryStatus();
    EXPECT_EQ(about.totalMemoryText(), QString::number(memory.totalBytes));
    bool isNumber = false;
    const qulonglong available = about.availableMemoryText().toULongLong(&isNumber);
    EXPECT_TRUE(isNumber);
    EXPECT_LE(available, memory.totalBytes);
    EXPECT_EQ(about.size(), QSize(392, 202));
}

TEST(Dialogs, FadingTipFadesOutAndCloses)
{
    QPointer<gui::TuFrmTips> tip = new gui::TuFrmTips(nullptr);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->show();
    EXPECT_EQ(tip->alpha(), 200);
    EXPECT_EQ(tip->size(), QSize(400, 56));
    QTest::qWait(50);
    ASSERT_TRUE(tip);
    EXPECT_LT(tip->alpha(), 200) << "it fades";
    QElapsedTimer elapsed;
    elapsed.start();
    while (tip && elapsed.elapsed() < 20000)
        QTest::qWait(50);
    EXPECT_FALSE(tip) << "it closed at the end of the fade";
}
