#include "client/core/updates/updatecheck.h"

#include "common/gbk.h"
#include "common/workers.h"
#include "formats/updateinifiles.h"
#include "updates/versionfetch.h"

#include <QFileInfo>
#include <QProcess>

namespace updates {

bool CheckNewVersion(const std::string &updateBase, const std::string &appDir)
{
    std::optional<settings::TUpdateIniFiles> versions = FetchNewerVersion(updateBase, appDir);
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

void CheckNewVersionInBackground(std::string updateBase, std::string appDir, std::function<void(bool newer)> done)
{
    workers::Start([updateBase = std::move(updateBase), appDir = std::move(appDir), done = std::move(done)](
                       const workers::StopFlag &) {
        const bool newer = CheckNewVersion(updateBase, appDir);
        workers::HandOff([&done, newer] { done(newer); });
    });
}

QString UpdaterPath(const std::string &appDir)
{
    return gbk::toPath(appDir + "PMUpdate");
}

bool StartUpdater(const std::string &appDir)
{
    const QString program = UpdaterPath(appDir);
    if (!QFileInfo(program).isFile())
        return false;
    QProcess::startDetached(program, {}, gbk::toPath(appDir));
    return true;
}

} // namespace updates
