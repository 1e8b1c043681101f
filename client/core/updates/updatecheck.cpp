#include "updatecheck.h"

#include "files.h"
#include "gbk.h"
#include "http.h"
#include "updateinifiles.h"
#include "workers.h"

#include <QFileInfo>
#include <QProcess>

namespace updates {

bool CheckNewVersion(const std::string &updateBase, const std::string &appDir)
{
    try {
        files::writeFileAtomically(gbk::toPath(appDir + "version.tmp"), http::get(updateBase + "version.tmp"));
        settings::TUpdateIniFiles versions(appDir);
        versions.Load();
        if (versions.Version >= versions.VersionTemp)
            return false;
        versions.CurVersion = versions.CurVersionTemp;
        versions.Save();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void CheckNewVersionInBackground(std::string updateBase, std::string appDir, std::function<void(bool newer)> done)
{
    workers::Start([updateBase = std::move(updateBase), appDir = std::move(appDir),
                    done = std::move(done)](const workers::StopFlag &) {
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
