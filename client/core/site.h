// How the client reaches its site.
#pragma once

#include "formats/siteaddresses.h"

#include <string>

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

} // namespace core
