/*
 * Compares the installed version with the site's offer, directly or as a background job, and
 * starts the updater.
 */
#include "client/core/updates/updatecheck.h"

#include "formats/updateinifiles.h"
#include "updates/versionfetch.h"

#include <QFileInfo>
#include <QProcess>

namespace updates {

bool CheckNewVersion(const std::string &updateBase, const core::Installation &installation)
{
    std::optional<settings::TUpdateIniFiles> versions =
        fetchNewerVersion(updateBase, installation.versionFilesDirBytes());
    if (!versions)
        return false;
    // The offered number becomes the current one only when fetchNewerVersion reported something
    // newer; Save then records it.
    versions->CurVersion = versions->CurVersionTemp;
    versions->Save();
    return true;
}

void checkNewVersionInBackground(jobs::Runner &runner, QObject *receiver, std::string updateBase,
    core::Installation installation, std::function<void(jobs::Result<bool> newer)> done)
{
    // The job's lambda holds its own copies of the base and the installation, so it does not
    // depend on the caller's objects.
    runner.run(
        receiver,
        [updateBase = std::move(updateBase), installation = std::move(installation)](
            jobs::Control &) { return CheckNewVersion(updateBase, installation); },
        std::move(done));
}

bool StartUpdater(const core::Installation &installation)
{
    const QString program = installation.updaterProgram();
    if (!QFileInfo(program).isFile())
        return false;
    // The result of startDetached is ignored, so true only means the program file exists.
    QProcess::startDetached(program, {}, installation.programDir());
    return true;
}

} // namespace updates
