#include "client/app/updateflow.h"

#include "client/core/updates/updatecheck.h"
#include "client/gui/updates/updateprompts.h"

#include <QWidget>

namespace updates {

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

// AutoUpdate starts the updater at once; when it is missing, AtoUpdate still asks.
void UpdateFlow::offer(bool newer, const UpdateSettings &settings)
{
    if (!newer) {
        emit checked();
        return;
    }
    const bool ask = settings.atoUpdate;
    if (settings.autoUpdate)
        startUpdater([this, ask] { askOrGoOn(ask); });
    else
        askOrGoOn(ask);
}

void UpdateFlow::askOrGoOn(bool ask)
{
    if (!ask) {
        emit checked();
        return;
    }
    const QPointer<UpdateFlow> self(this);
    AskToUpdate(m_window, [self](bool update) {
        if (!self)
            return;
        if (update)
            self->startUpdater([self] { emit self->checked(); });
        else
            emit self->checked();
    });
}

void UpdateFlow::startUpdater(std::function<void()> next)
{
    const QPointer<UpdateFlow> self(this);
    const auto nextWhileAlive = [self, next = std::move(next)] {
        if (self)
            next();
    };
    if (StartUpdaterOrSayWhy(m_appDir, m_window, nextWhileAlive))
        emit updaterStarted();
}

} // namespace updates
