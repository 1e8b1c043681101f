// The client's configuration file "Config.ini" as one object whose fields every
// part of the client reads and writes directly.
#pragma once

#include "common/profile.h"

#include <QString>

#include <cstdint>
#include <string>

namespace settings {

class TIniFiles {
public:
    // Binds appDir + "Config.ini"; reads nothing. appDir is GBK bytes ending in "/".
    // The fields start with the defaults that Load gives for a missing file.
    explicit TIniFiles(const std::string &appDir);
    // Binds the file at path; the download and reading folders default to the two given (GBK,
    // ending in "/").
    TIniFiles(const QString &path, std::string defaultDownDir, std::string defaultReadDir);

    // Reads every key, a missing one as its default; ServerListURL is decoded.
    void Load();
    // Writes every key in the file's order. ServerListURL becomes the soft base
    // address of the run (empty until it is known), plain in memory and encoded in the file. Throws
    // files::FileError at the first key that cannot be written; keys before it stay written.
    void Save();

    // The soft base address of the run, once start-up has composed it.
    void setSoftBase(std::string softBase) { m_softBase = std::move(softBase); }

    std::string ServerIP; // the site host, encoded as stored
    std::string ServerListURL; // the list base, plain
    std::int32_t ShowMode = 0; // reading mode: 1 full screen, 0 normal
    bool IsShowModeTips = true;
    bool FristRun = true;
    bool AutoRun = false;
    bool OpenCloseWnd = true;
    bool IsClose = true;
    bool AutoMin = false;
    bool Downdir = true;
    std::string DownDirPath; // app + "doc/" by default
    bool PemraDownDir = true;
    bool DownPrio = true;
    bool IsSaveFile = true;
    bool DownedTips = true;
    bool ReadDir = true;
    std::string ReadDirPath; // app + "swf/" by default
    bool ReadSaveDir = true;
    bool CloseDelFile = false;
    bool ShowMaxTips = true;
    bool ShowMax = false;
    bool AutoUpdate = true;
    bool AtoUpdate = false;

private:
    std::string m_defaultDownDir;
    std::string m_defaultReadDir;
    std::string m_softBase;
    profile::ProfileFile m_file;
};

} // namespace settings
