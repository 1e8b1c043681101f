#include "updatesite.h"

#include "files.h"
#include "gbk.h"
#include "http.h"
#include "pmcode.hpp"
#include "profile.h"
#include "updateinifiles.h"

namespace updater {

UpdateSite LoadUpdateSite(const std::string &appDir)
{
    const profile::ProfileFile config(gbk::toPath(appDir + "Config.ini"));
    const std::string host = pmcode::base64Decode(config.readString("Config", "ServerIP", ""));
    return {appDir, host, "http://" + host + "/update/"};
}

std::string FetchUpdateLog(const UpdateSite &site)
{
    return http::get(site.updateBase + "updatelog.log");
}

bool CheckNewVersion(const UpdateSite &site)
{
    try {
        const std::string offered = http::get(site.updateBase + "version.tmp");
        files::writeFileAtomically(gbk::toPath(site.appDir + "version.tmp"), offered);
        settings::TUpdateIniFiles versions(site.appDir);
        versions.Load();
        return versions.Version < versions.VersionTemp;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace updater
