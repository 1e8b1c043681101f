// How the client reaches its site, and the fixed names of its list files.
#pragma once

#include "formats/siteaddresses.h"

#include <string>
#include <string_view>

namespace core {

// The run's site: composed once at start-up from the configuration and handed to whoever
// needs it.
struct Site {
    std::string host; // Base64Decode of ServerIP
    formats::BaseAddresses base; // from host

    static Site fromHost(std::string host);
    // An installation without a site host reaches no site: nothing may be requested then,
    // since every address would lack its host.
    bool reachable() const { return !host.empty(); }
};

// The fixed names of the list files in data/, as GBK bytes.
namespace listfiles {
inline const std::string MyShitiList = "MyShitiList.dat"; // my papers list
inline const std::string DownedList = "downedlist.dat"; // downloaded task list
inline const std::string DownloadingList = "downloadingList.dat"; // downloading task list
inline const std::string DelList = "delList.dat"; // deleted task list
inline const std::string DownAllList = "downalllist.dat"; // all-tasks list
inline const std::string ReadList = "readList.dat"; // read list
inline const std::string NewWeb = "newweb.dat"; // cache of the last newest or recommended page
} // namespace listfiles

} // namespace core
