#include "client/core/windowrules.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace core;

TEST(WindowRules, CloseButtonAndExitMenu)
{
    struct Case {
        bool isClose, openCloseWnd;
        CloseAction button, menu;
    } cases[] = {
        {true, true, CloseAction::ShowClosePrompt, CloseAction::ShowClosePrompt},
        {true, false, CloseAction::ExitApp, CloseAction::ExitApp},
        {false, true, CloseAction::HideToTray, CloseAction::ShowClosePrompt},
        {false, false, CloseAction::HideToTray, CloseAction::ExitApp},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(closeButtonAction(c.isClose, c.openCloseWnd), c.button) << c.isClose << c.openCloseWnd;
        EXPECT_EQ(exitMenuAction(c.openCloseWnd), c.menu) << c.openCloseWnd;
    }
}

TEST(WindowRules, ReadingModeOnMaximising)
{
    using A = ReadModeAction;
    struct Case {
        ReadModeSituation s;
        A expected;
    } cases[] = {
        {{true, true, false, true, 0}, A::AskWithPrompt}, // the defaults
        {{true, true, true, true, 0}, A::EnterFullScreen}, // ShowMax wins over the prompt
        {{true, true, false, false, 1}, A::EnterFullScreenWithTip}, // the stored answer
        {{true, true, false, false, 0}, A::Stay}, {{true, true, false, false, 2}, A::Stay},
        {{false, true, true, true, 1}, A::Stay}, // another page in front
        {{true, false, true, true, 1}, A::Stay}, // restored, not maximised
    };
    for (const auto &c : cases)
        EXPECT_EQ(readingModeAction(c.s), c.expected)
            << c.s.readingPageActive << c.s.maximised << c.s.showMax << c.s.showMaxTips << c.s.showMode;
}

namespace {

// The event loop's exit code after an exit sequence ran inside it, or 99 when nothing ended it.
int exitCodeAround(const std::function<void()> &sequence)
{
    QEventLoop loop;
    QTimer::singleShot(0, [&] { runExitSequence(sequence); });
    QTimer::singleShot(100, &loop, [&] { loop.exit(99); });
    return loop.exec();
}

} // namespace

TEST(WindowRules, AnExitSequenceThatSucceedsEndsNothingByItself)
{
    int stepsRun = 0;
    EXPECT_EQ(exitCodeAround([&] { ++stepsRun; }), 99);
    EXPECT_EQ(stepsRun, 1);
}

// In a child process: ending the loops marks the whole process as quitting.
TEST(WindowRulesDeathTest, AFailingExitSequenceSkipsItsRestAndEndsTheLoopsAtOnce)
{
    const auto failing = [] {
        std::_Exit(exitCodeAround([] { throw std::runtime_error("cannot save the task lists"); }));
    };
    EXPECT_EXIT(failing(), ::testing::ExitedWithCode(1), "cannot save the task lists");
}
