// What the main window does on close, on exit and on maximising the reading page.
// Kept apart from the window so that each rule is one small function.
#pragma once

namespace core {

enum class CloseAction { HideToTray, ShowClosePrompt, ExitApp };

// The close caption button: IsClose false only hides; otherwise the prompt, if it is wanted.
CloseAction CloseButtonAction(bool isClose, bool openCloseWnd);

// The menu item "退出": never hides, whatever IsClose says.
CloseAction ExitMenuAction(bool openCloseWnd);

enum class ReadModeAction { Stay, EnterFullScreen, AskWithPrompt, EnterFullScreenWithTip };

// After a double click on the title bar: the reading page, now maximised, may go full screen.
struct ReadModeSituation {
    bool readingPageActive;
    bool maximised;
    bool showMax;
    bool showMaxTips;
    int showMode;
};
ReadModeAction ReadingModeAction(const ReadModeSituation &situation);

} // namespace core
