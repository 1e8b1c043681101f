/*
 * Shows the boxes that follow the update checks, each through gui::ask, so every function returns
 * while its box is still open. Each hands its callback into the box's answer handler, which is the
 * only place the outcome reaches the caller.
 */
#include "client/gui/updates/updateprompts.h"

#include "client/core/updates/updatecheck.h"
#include "client/gui/widgets/messages.h"

#include <QMessageBox>

namespace gui {

namespace {
} // namespace

bool startUpdaterOrSayWhy(const core::Installation &installation, QWidget *window, std::function<void()> saidWhy)
{
    // The box is shown only when the updater does not start, and the function reports false at
    // once without waiting for it to close.
    if (updates::StartUpdater(installation))
        return true;
    gui::ask(window, QMessageBox::Information, QStringLiteral("佩姆自动升级程序破坏，请重新下载安装后再升级！"),
        QMessageBox::Ok, [saidWhy = std::move(saidWhy)](QMessageBox::StandardButton) {
            // An empty saidWhy is allowed (the default), so it is tested before being called.
            if (saidWhy)
                saidWhy();
        });
    return false;
}

void tellToUpdateThePackage(QWidget *window, bool newer, std::function<void()> closed)
{
    const QString how = QStringLiteral("本机的佩姆(Pemra)由软件包安装，请用系统的软件包管理器升级，例如在终端中运行：\n"
                                       "sudo apt update && sudo apt install --only-upgrade pemra");
    // With newer set, a sentence about the new version goes in front of the upgrade instructions;
    // otherwise only the instructions are shown.
    gui::ask(window, QMessageBox::Information, newer ? QStringLiteral("佩姆(Pemra)检测到新版本。") + how : how,
        QMessageBox::Ok, [closed = std::move(closed)](QMessageBox::StandardButton) {
            if (closed)
                closed();
        });
}

void askToUpdate(QWidget *window, std::function<void(bool update)> answered)
{
    // Any answer other than Yes, including the box being closed without choosing, reaches answered
    // as false.
    gui::ask(window, QMessageBox::Information,
        QStringLiteral("佩姆(Pemra)检测到新版本，请点击“Yes”立即升级，点击“No”取消升级，"
                       "强烈建议立即升级体验新功能。"),
        QMessageBox::Yes | QMessageBox::No,
        [answered = std::move(answered)](QMessageBox::StandardButton answer) { answered(answer == QMessageBox::Yes); });
}

} // namespace gui
