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
const std::string &MyShitiList();     // my papers list
const std::string &DownedList();      // downloaded task list
const std::string &DownloadingList(); // downloading task list
const std::string &DelList();         // deleted task list
const std::string &DownAllList();     // all-tasks list
const std::string &ReadList();        // read list
const std::string &AutoRunName();     // name of the autorun entry
const std::string &NewWeb();          // cache of the last newest or recommended page
} // namespace listfiles

} // namespace shell
