#include "windowrules.h"

namespace core {

CloseAction CloseButtonAction(bool isClose, bool openCloseWnd)
{
    return isClose ? ExitMenuAction(openCloseWnd) : CloseAction::HideToTray;
}

CloseAction ExitMenuAction(bool openCloseWnd)
{
    return openCloseWnd ? CloseAction::ShowClosePrompt : CloseAction::ExitApp;
}

ReadModeAction ReadingModeAction(const ReadModeSituation &s)
{
    if (!s.readingPageActive || !s.maximised)
        return ReadModeAction::Stay;
    if (s.showMax)
        return ReadModeAction::EnterFullScreen;
    if (s.showMaxTips)
        return ReadModeAction::AskWithPrompt;
    if (s.showMode == 1)
        return ReadModeAction::EnterFullScreenWithTip;
    return ReadModeAction::Stay;
}

} // namespace core
