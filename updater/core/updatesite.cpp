/*
 * Builds the update site from the ServerIP entry of Config.ini in the programs' folder, then makes
 * two requests on that site: one for the update log and one for the version check.
 */
#include "updater/core/updatesite.h"

#include "common/gbk.h"
#include "common/http.h"
#include "common/profile.h"
#include "pmcode/pmcode.hpp"
#include "updates/versionfetch.h"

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
    // Only whether a newer version exists is kept here; the version numbers FetchNewerVersion
    // loads are discarded.
    return updates::FetchNewerVersion(site.updateBase, site.appDir).has_value();
}

} // namespace updater
