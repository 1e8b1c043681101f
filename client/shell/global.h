// Where the client's files lie, how it reaches its site, and the fixed names of its list files.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The directory of the running program as GBK bytes, always ending in "/".
std::string AppDir();

// Base addresses of the site, each "http://" + site host + "/soft/" and so on.
// A host may carry a port ("127.0.0.1:8080"); the addresses keep it.
struct BaseAddresses {
    std::string soft;
    std::string swf;
    std::string doc;
    std::string update;
};

BaseAddresses BuildBaseAddresses(std::string_view siteHost);

// The run's site, written once by start-up before any worker exists and only read afterwards.
struct Site {
    std::string host;            // Base64Decode of ServerIP
    BaseAddresses base;          // from host
    std::string presenceAddress; // HostToIP(host): dotted IPv4 and a blank, or a single blank
};

Site &site();

// The fixed names of the list files in data/ and of the autorun entry, as GBK bytes.
namespace listfiles {
inline const std::string MyShitiList = "MyShitiList.dat";         // my papers list
inline const std::string DownedList = "downedlist.dat";           // downloaded task list
inline const std::string DownloadingList = "downloadingList.dat"; // downloading task list
inline const std::string DelList = "delList.dat";                 // deleted task list
inline const std::string DownAllList = "downalllist.dat";         // all-tasks list
inline const std::string ReadList = "readList.dat";               // read list
inline const std::string NewWeb = "newweb.dat"; // cache of the last newest or recommended page
const std::string &AutoRunName();               // name of the autorun entry
} // namespace listfiles

} // namespace shell
