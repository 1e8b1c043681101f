// The version files "version.cfg" (the installed version) and "version.tmp"
// (the version the site offers, copied from it by the update check).
#pragma once

#include "common/profile.h"

#include <cstdint>
#include <string>

namespace settings {

class TUpdateIniFiles {
public:
    // Binds appDir + "version.cfg" and appDir + "version.tmp"; reads nothing.
    explicit TUpdateIniFiles(const std::string &appDir);

    // Reads the four numbers, each 0 when missing or no number.
    void Load();
    // Writes each number back into the file and section it came from. Throws
    // files::FileError at the first one that cannot be written.
    void Save();

    std::int32_t Version = 0; // version.cfg [Update]
    std::int32_t CurVersion = 0; // version.cfg [Update]
    std::int32_t VersionTemp = 0; // version.tmp [Version]
    std::int32_t CurVersionTemp = 0; // version.tmp [Version]

private:
    profile::ProfileFile m_versionCfg;
    profile::ProfileFile m_versionTmp;
};

} // namespace settings
