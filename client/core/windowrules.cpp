/*
 * Pure rule functions turn the client's configuration flags into what the window does on close, on
 * exit and on a title-bar double click. runExitSequence wraps the exit steps so that a
 * std::exception stops them, is logged, and ends the event loops with code 1.
 */
#include "client/core/windowrules.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <exception>

namespace core {

CloseAction closeButtonAction(bool isClose, bool openCloseWnd)
{
    return isClose ? exitMenuAction(openCloseWnd) : CloseAction::HideToTray;
}

CloseAction exitMenuAction(bool openCloseWnd)
{
    return openCloseWnd ? CloseAction::ShowClosePrompt : CloseAction::ExitApp;
}

ReadModeAction readingModeAction(const ReadModeSituation &s)
{
    // Checks run in priority order: ShowMax wins over ShowMaxTips, which wins over showMode 1, and
    // any other showMode stays.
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

void runExitSequence(const std::function<void()> &sequence)
{
    try {
        sequence();
    } catch (const std::exception &failure) {
        qCritical("Exit sequence failed, ending at once: %s", failure.what());
        QCoreApplication::exit(1);
    }
}

} // namespace core
