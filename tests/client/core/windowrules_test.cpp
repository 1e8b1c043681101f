#include "windowrules.h"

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
        EXPECT_EQ(CloseButtonAction(c.isClose, c.openCloseWnd), c.button) << c.isClose << c.openCloseWnd;
        EXPECT_EQ(ExitMenuAction(c.openCloseWnd), c.menu) << c.openCloseWnd;
    }
}

TEST(WindowRules, ReadingModeOnMaximising)
{
    using A = ReadModeAction;
    struct Case {
        ReadModeSituation s;
        A expected;
    } cases[] = {
        {{true, true, false, true, 0}, A::AskWithPrompt},            // the defaults
        {{true, true, true, true, 0}, A::EnterFullScreen},           // ShowMax wins over the prompt
        {{true, true, false, false, 1}, A::EnterFullScreenWithTip},  // the stored answer
        {{true, true, false, false, 0}, A::Stay},
        {{true, true, false, false, 2}, A::Stay},
        {{false, true, true, true, 1}, A::Stay},                     // another page in front
        {{true, false, true, true, 1}, A::Stay},                     // restored, not maximised
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadingModeAction(c.s), c.expected)
            << c.s.readingPageActive << c.s.maximised << c.s.showMax << c.s.showMaxTips << c.s.showMode;
}
