#include "client/core/updates/updatecheck.h"

#include "common/workers.h"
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
    versions->CurVersion = versions->CurVersionTemp;
    try {
        versions->Save();
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void checkNewVersionInBackground(
    std::string updateBase, core::Installation installation, std::function<void(bool newer)> done)
{
    workers::Start([updateBase = std::move(updateBase), installation = std::move(installation), done = std::move(done)](
                       const workers::StopFlag &) {
        const bool newer = CheckNewVersion(updateBase, installation);
        workers::handOff([&done, newer] { done(newer); });
    });
}

bool StartUpdater(const core::Installation &installation)
{
    const QString program = installation.updaterProgram();
    if (!QFileInfo(program).isFile())
        return false;
    QProcess::startDetached(program, {}, installation.programDir());
    return true;
}

} // namespace updates
