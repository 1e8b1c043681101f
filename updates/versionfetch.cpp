/*
 * Copies the site's version.tmp into the programs' folder and compares the installed version with
 * it through TUpdateIniFiles. Any exception on the way becomes no update.
 */
#include "updates/versionfetch.h"

#include "common/files.h"
#include "common/gbk.h"
#include "common/http.h"

namespace updates {

std::optional<settings::TUpdateIniFiles> FetchNewerVersion(const std::string &updateBase, const std::string &appDir)
{
    try {
        // The copy must reach disk before Load, which reads version.tmp from appDir.
        files::writeFileAtomically(gbk::toPath(appDir + "version.tmp"), http::get(updateBase + "version.tmp"));
        settings::TUpdateIniFiles versions(appDir);
        versions.Load();
        // Equal versions mean no update; only a strictly newer VersionTemp is returned.
        if (versions.Version >= versions.VersionTemp)
            return std::nullopt;
        return versions;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace updates
