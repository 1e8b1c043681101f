// Where the updater finds its site, and the requests it makes there on the GUI thread: the
// update log and its own version check.
#pragma once

#include <string>

namespace updater {

struct UpdateSite {
    std::string appDir; // the updater's folder, GBK, ending in "/"
    std::string host; // Base64Decode of the client's ServerIP
    std::string updateBase; // "http://" + host + "/update/"
};

// Reads ServerIP of section Config in appDir + "Config.ini" (empty when missing) and composes
// the update base address from it.
UpdateSite loadUpdateSite(const std::string &appDir);

// The site's update log as GBK text. Throws http::Error.
std::string fetchUpdateLog(const UpdateSite &site);

// Copies the site's version.tmp beside the programs and tells whether it offers a version newer
// than version.cfg. The updater writes no other file. Any failure means no update.
bool CheckNewVersion(const UpdateSite &site);

} // namespace updater
