// Finding the address of the site host, to which the presence datagrams go.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QObject;

namespace platform {

// The first IPv4 address of a host as "a.b.c.d " (one blank after), or " " when it does
// not resolve. A port after the host ("127.0.0.1:8080") is ignored. Blocks while it asks.
std::string HostToIP(std::string_view host);

// HostToIP without blocking: done gets the same text later on context's thread, unless context
// is gone by then.
void hostToIpAsync(std::string_view host, QObject *context, std::function<void(const std::string &address)> done);

} // namespace platform
