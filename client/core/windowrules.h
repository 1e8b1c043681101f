// What the main window does on close, on exit and on maximising the reading page.
// Kept apart from the window so that each rule is one small function.
#pragma once

#include <functional>

namespace core {

enum class CloseAction { HideToTray, ShowClosePrompt, ExitApp };

// The close caption button: IsClose false only hides; otherwise the prompt, if it is wanted.
CloseAction closeButtonAction(bool isClose, bool openCloseWnd);

// The menu item "退出": never hides, whatever IsClose says.
CloseAction exitMenuAction(bool openCloseWnd);

enum class ReadModeAction { Stay, EnterFullScreen, AskWithPrompt, EnterFullScreenWithTip };

// After a double click on the title bar: the reading page, now maximised, may go full screen.
struct ReadModeSituation {
    bool readingPageActive;
    bool maximised;
    bool showMax;
    bool showMaxTips;
    int showMode;
};
ReadModeAction readingModeAction(const ReadModeSituation &situation);

// Runs the exit sequence. A failure in it skips its remaining steps and ends the program at once:
// every running event loop is told to stop with exit code 1, and the failure goes to the log,
// not into a message box.
void runExitSequence(const std::function<void()> &sequence);

} // namespace core
