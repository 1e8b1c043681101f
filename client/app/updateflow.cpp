#include "client/app/updateflow.h"

#include "client/core/updates/updatecheck.h"
#include "client/gui/updates/updateprompts.h"
#include "client/gui/widgets/messages.h"

#include <QWidget>

#include <cstdio>

namespace app {

UpdateFlow::UpdateFlow(core::Installation installation, jobs::Runner &jobs, QWidget *window)
    : QObject(window)
    , m_installation(std::move(installation))
    , m_jobs(jobs)
    , m_window(window)
{
}

void UpdateFlow::check(std::string updateBase, std::function<UpdateSettings()> settings)
{
    updates::checkNewVersionInBackground(m_jobs, this, std::move(updateBase), m_installation,
        [this, settings = std::move(settings)](jobs::Result<bool> newer) {
            if (newer.ok())
                return offer(newer.value(), settings());
            // Like a site that does not answer, a check that failed updates nothing this run; the
            // log says why, as nobody asked for the check.
            std::fprintf(stderr, "pemra: the update check failed: %s\n",
                qPrintable(gui::describeFailure(newer.failure()).detail));
            emit checked();
        });
}

// AutoUpdate starts the updater at once; when it is missing, AtoUpdate still asks. A package
// manager owns the installed layout: either setting only says how to get the new version there.
void UpdateFlow::offer(bool newer, const UpdateSettings &settings)
{
    if (!newer) {
        emit checked();
        return;
    }
    const bool ask = settings.atoUpdate;
    if (!m_installation.updatedByUpdater()) {
        const QPointer<UpdateFlow> self(this);
        if (settings.autoUpdate || ask)
            gui::tellToUpdateThePackage(m_window, true, [self] {
                if (self)
                    emit self->checked();
            });
        else
            emit checked();
        return;
    }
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
    gui::askToUpdate(m_window, [self](bool update) {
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
    if (gui::startUpdaterOrSayWhy(m_installation, m_window, nextWhileAlive))
        emit updaterStarted();
}

} // namespace app
