/*
 * Maps the client's settings fields to keys in three sections of the profile file. Load reads
 * every key, falling back to the initial field values of a fresh object on the same path, and then
 * decodes ServerListURL. Save writes the keys back in the same order, taking ServerListURL from
 * the soft base given to setSoftBase and encoding it.
 */
#include "formats/inifiles.h"

#include "common/gbk.h"
#include "pmcode/pmcode.hpp"

namespace settings {

namespace {
constexpr const char *kConfig = "Config";
constexpr const char *kRead = "Read";
constexpr const char *kSetup = "Setup";
// The spelling under which IsClose and FristRun have always been read; it names
// the same section as kSetup.
constexpr const char *kSetUp = "SetUp";
} // namespace

// Delegates with the Config.ini path converted from GBK bytes and the two default folders under
// appDir; for appDir "app/" these are "app/doc/" and "app/swf/".
TIniFiles::TIniFiles(const std::string &appDir)
    : TIniFiles(gbk::toPath(appDir + "Config.ini"), appDir + "doc/", appDir + "swf/")
{
}

// Starts both folder fields at the given defaults and keeps copies of them, so Load can rebuild
// the same defaults later.
TIniFiles::TIniFiles(const QString &path, std::string defaultDownDir, std::string defaultReadDir)
    : DownDirPath(defaultDownDir)
    , ReadDirPath(defaultReadDir)
    , m_defaultDownDir(std::move(defaultDownDir))
    , m_defaultReadDir(std::move(defaultReadDir))
    , m_file(path)
{
}

void TIniFiles::Load()
{
    // Builds a second object on the same path only for its initial field values, which serve as
    // the fallback for each missing key.
    const TIniFiles defaults(m_file.path(), m_defaultDownDir, m_defaultReadDir);
    ServerIP = m_file.readString(kConfig, "ServerIP", defaults.ServerIP);
    ServerListURL = m_file.readString(kConfig, "ServerListURL", defaults.ServerListURL);
    ShowMode = m_file.readInteger(kRead, "ShowMode", defaults.ShowMode);
    IsShowModeTips = m_file.readBool(kRead, "IsShowModeTips", defaults.IsShowModeTips);
    AutoRun = m_file.readBool(kSetup, "AutoRun", defaults.AutoRun);
    OpenCloseWnd = m_file.readBool(kSetup, "OpenCloseWnd", defaults.OpenCloseWnd);
    AutoMin = m_file.readBool(kSetup, "AutoMin", defaults.AutoMin);
    Downdir = m_file.readBool(kSetup, "Downdir", defaults.Downdir);
    DownDirPath = m_file.readString(kSetup, "DownDirPath", defaults.DownDirPath);
    PemraDownDir = m_file.readBool(kSetup, "PemraDownDir", defaults.PemraDownDir);
    DownPrio = m_file.readBool(kSetup, "DownPrio", defaults.DownPrio);
    IsSaveFile = m_file.readBool(kSetup, "IsSaveFile", defaults.IsSaveFile);
    DownedTips = m_file.readBool(kSetup, "DownedTips", defaults.DownedTips);
    ReadDir = m_file.readBool(kSetup, "ReadDir", defaults.ReadDir);
    ReadDirPath = m_file.readString(kSetup, "ReadDirPath", defaults.ReadDirPath);
    ReadSaveDir = m_file.readBool(kSetup, "ReadSaveDir", defaults.ReadSaveDir);
    CloseDelFile = m_file.readBool(kSetup, "CloseDelFile", defaults.CloseDelFile);
    ShowMaxTips = m_file.readBool(kSetup, "ShowMaxTips", defaults.ShowMaxTips);
    ShowMax = m_file.readBool(kSetup, "ShowMax", defaults.ShowMax);
    AutoUpdate = m_file.readBool(kSetup, "AutoUpdate", defaults.AutoUpdate);
    AtoUpdate = m_file.readBool(kSetup, "AtoUpdate", defaults.AtoUpdate);
    IsClose = m_file.readBool(kSetUp, "IsClose", defaults.IsClose);
    FristRun = m_file.readBool(kSetUp, "FristRun", defaults.FristRun);
    // Decoding runs after the read, so the field holds plain text while the file keeps the encoded
    // form; a missing key's default goes through the decoding too.
    ServerListURL = pmcode::base64Decode(ServerListURL);
}

void TIniFiles::Save()
{
    m_file.writeString(kConfig, "ServerIP", ServerIP);
    // Whatever Load put in ServerListURL is replaced by the soft base before writing, and the
    // field keeps that value afterwards.
    ServerListURL = m_softBase;
    m_file.writeString(kConfig, "ServerListURL", pmcode::base64Encode(ServerListURL));
    m_file.writeInteger(kRead, "ShowMode", ShowMode);
    m_file.writeBool(kRead, "IsShowModeTips", IsShowModeTips);
    m_file.writeBool(kSetup, "AutoRun", AutoRun);
    m_file.writeBool(kSetup, "OpenCloseWnd", OpenCloseWnd);
    m_file.writeBool(kSetup, "AutoMin", AutoMin);
    m_file.writeBool(kSetup, "Downdir", Downdir);
    m_file.writeString(kSetup, "DownDirPath", DownDirPath);
    m_file.writeBool(kSetup, "PemraDownDir", PemraDownDir);
    m_file.writeBool(kSetup, "DownPrio", DownPrio);
    m_file.writeBool(kSetup, "IsSaveFile", IsSaveFile);
    m_file.writeBool(kSetup, "DownedTips", DownedTips);
    m_file.writeBool(kSetup, "ReadDir", ReadDir);
    m_file.writeString(kSetup, "ReadDirPath", ReadDirPath);
    m_file.writeBool(kSetup, "ReadSaveDir", ReadSaveDir);
    m_file.writeBool(kSetup, "CloseDelFile", CloseDelFile);
    m_file.writeBool(kSetup, "ShowMaxTips", ShowMaxTips);
    m_file.writeBool(kSetup, "ShowMax", ShowMax);
    m_file.writeBool(kSetup, "AutoUpdate", AutoUpdate);
    m_file.writeBool(kSetup, "AtoUpdate", AtoUpdate);
    m_file.writeBool(kSetup, "IsClose", IsClose);
    m_file.writeBool(kSetup, "FristRun", FristRun);
}

} // namespace settings
