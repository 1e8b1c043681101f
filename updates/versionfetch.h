// The version check of both programs: the site's version file copied beside the programs and
// compared with the installed one.
#pragma once

#include "formats/updateinifiles.h"

#include <optional>
#include <string>

namespace updates {

// Copies the site's version.tmp (updateBase + "version.tmp") into appDir and loads both version
// files. Their numbers when the site offers a version newer than version.cfg; nothing otherwise.
// Any failure (no answer, an error status, a file that cannot be written) means no update.
std::optional<settings::TUpdateIniFiles> FetchNewerVersion(const std::string &updateBase, const std::string &appDir);

} // namespace updates
