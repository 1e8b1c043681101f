// How the site lays out its addresses: every address the programs use starts with one of the
// base addresses composed from the site host.
#pragma once

#include <string>
#include <string_view>

namespace formats {

// Base addresses of the site, each "http://" + site host + "/soft/" and so on.
// A host may carry a port ("127.0.0.1:8080"); the addresses keep it.
struct BaseAddresses {
    std::string soft;
    std::string swf;
    std::string doc;
    std::string update;
};

BaseAddresses BuildBaseAddresses(std::string_view siteHost);

// The part of an address after its last "/" (a file's name on the site): the whole text
// without "/", empty for an address ending in "/"; a query stays.
std::string LastUrlSegment(std::string_view address);

} // namespace formats
