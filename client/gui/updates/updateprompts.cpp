#include "client/gui/updates/updateprompts.h"

#include "client/core/updates/updatecheck.h"
#include "client/gui/widgets/messages.h"
#include "common/uitext.h"

#include <QMessageBox>

namespace updates {

namespace {

using uitext::text;

void openBox(const QString &message, QMessageBox::StandardButtons buttons, QWidget *window,
    std::function<void(int answer)> closed)
{
    auto *box = new QMessageBox(QMessageBox::Information, gui::ApplicationTitle(), message, buttons, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, std::move(closed));
    box->open();
}

} // namespace

bool StartUpdaterOrSayWhy(const std::string &appDir, QWidget *window, std::function<void()> saidWhy)
{
    if (StartUpdater(appDir))
        return true;
    openBox(text("佩姆自动升级程序破坏，请重新下载安装后再升级！"), QMessageBox::Ok, window,
        [saidWhy = std::move(saidWhy)](int) {
            if (saidWhy)
                saidWhy();
        });
    return false;
}

void AskToUpdate(QWidget *window, std::function<void(bool update)> answered)
{
    openBox(text("佩姆(Pemra)检测到新版本，请点击“Yes”立即升级，点击“No”取消升级，"
                 "强烈建议立即升级体验新功能。"),
        QMessageBox::Yes | QMessageBox::No, window,
        [answered = std::move(answered)](int answer) { answered(answer == QMessageBox::Yes); });
}

} // namespace updates
