#include "client/app/updateflow.h"

#include "client/core/updates/updatecheck.h"
#include "client/gui/widgets/messages.h"
#include "common/uitext.h"

#include <QMessageBox>

namespace updates {

namespace {
using uitext::text;
} // namespace

UpdateFlow::UpdateFlow(std::string appDir, QWidget *window)
    : QObject(window)
    , m_appDir(std::move(appDir))
    , m_window(window)
{
}

void UpdateFlow::Check(std::string updateBase, std::function<UpdateSettings()> settings)
{
    const QPointer<UpdateFlow> self(this);
    CheckNewVersionInBackground(std::move(updateBase), m_appDir, [self, settings = std::move(settings)](bool newer) {
        if (self)
            self->offer(newer, settings());
    });
}

void UpdateFlow::offer(bool newer, const UpdateSettings &settings)
{
    if (newer && settings.autoUpdate && StartUpdater())
        return;
    if (newer && settings.atoUpdate)
        return ask();
    emit checked();
}

// Modal to the main window but opened without a nested event loop: the window waits for the
// answer while downloads, fetches and timers go on.
void UpdateFlow::ask()
{
    m_question = new QMessageBox(QMessageBox::Information, gui::ApplicationTitle(),
        text("佩姆(Pemra)检测到新版本，请点击“Yes”立即升级，点击“No”取消升级，"
             "强烈建议立即升级体验新功能。"),
        QMessageBox::Yes | QMessageBox::No, m_window);
    m_question->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_question, &QMessageBox::finished, this, [this](int answer) {
        if (answer == QMessageBox::Yes && StartUpdater())
            return;
        emit checked();
    });
    m_question->open();
}

bool StartUpdaterOrSayWhy(const std::string &appDir, QWidget *window)
{
    if (StartUpdater(appDir))
        return true;
    gui::ShowInformation(window, text("佩姆自动升级程序破坏，请重新下载安装后再升级！"));
    return false;
}

bool UpdateFlow::StartUpdater()
{
    if (!StartUpdaterOrSayWhy(m_appDir, m_window))
        return false;
    emit updaterStarted();
    return true;
}

} // namespace updates
