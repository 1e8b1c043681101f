/*
 * Moves the four version numbers, two per file, between the public fields and two profile files;
 * Load and Save touch only these keys.
 */
#include "formats/updateinifiles.h"

#include "common/gbk.h"

namespace settings {

namespace {
constexpr const char *kCfgSection = "Update";
constexpr const char *kTmpSection = "Version";
} // namespace

// appDir is joined without a separator, so it must already end in one.
TUpdateIniFiles::TUpdateIniFiles(const std::string &appDir)
    : m_versionCfg(gbk::toPath(appDir + "version.cfg"))
    , m_versionTmp(gbk::toPath(appDir + "version.tmp"))
{
}

void TUpdateIniFiles::Load()
{
    Version = m_versionCfg.readInteger(kCfgSection, "Version", 0);
    CurVersion = m_versionCfg.readInteger(kCfgSection, "CurVersion", 0);
    VersionTemp = m_versionTmp.readInteger(kTmpSection, "VersionTemp", 0);
    CurVersionTemp = m_versionTmp.readInteger(kTmpSection, "CurVersionTemp", 0);
}

void TUpdateIniFiles::Save()
{
    // version.cfg is written before version.tmp, so a failure on the latter leaves the former
    // already updated.
    m_versionCfg.writeInteger(kCfgSection, "Version", Version);
    m_versionCfg.writeInteger(kCfgSection, "CurVersion", CurVersion);
    m_versionTmp.writeInteger(kTmpSection, "VersionTemp", VersionTemp);
    m_versionTmp.writeInteger(kTmpSection, "CurVersionTemp", CurVersionTemp);
}

} // namespace settings
