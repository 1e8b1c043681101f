/*
 * Resolves a host name to its first IPv4 address, written as the "a.b.c.d " text the presence
 * socket reads. It blocks through getaddrinfo or works asynchronously through QHostInfo. Both
 * paths strip a port with nameOf and answer " " when nothing resolves.
 */
#include "client/platform/hostlookup.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// The host name without a port, at most 255 bytes as a DNS name can be.
std::string nameOf(std::string_view host)
{
    std::string name(host.substr(0, std::min<std::size_t>(host.size(), 255)));
    name.resize(std::min(name.find(':'), name.size()));
    return name;
}

std::string addressText(const unsigned char *b)
{
    char text[20];
    // The bytes are in network order, so b[0] is the first octet.
    std::snprintf(text, sizeof text, "%d.%d.%d.%d ", b[0], b[1], b[2], b[3]);
    return text;
}

} // namespace

std::string HostToIP(std::string_view host)
{
    const std::string name = nameOf(host);
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    // The AF_INET hint makes the first result a sockaddr_in; an empty name or a failed lookup
    // gives " ".
    if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return " ";
    const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    const std::string text = addressText(reinterpret_cast<const unsigned char *>(&address->sin_addr.s_addr));
    ::freeaddrinfo(found);
    return text;
}

void hostToIpAsync(std::string_view host, QObject *context, std::function<void(const std::string &address)> done)
{
    const std::string name = nameOf(host);
    if (name.empty()) {
        // Even an empty name is answered later through the event loop, so done never runs inside
        // this call; it is dropped if context is destroyed first.
        QTimer::singleShot(0, context, [done] { done(" "); });
        return;
    }
    QHostInfo::lookupHost(QString::fromStdString(name), context, [done](const QHostInfo &info) {
        for (const QHostAddress &address : info.addresses()) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // toIPv4Address gives host order; htonl puts the first octet first in memory, as
            // addressText expects.
            const quint32 ip = htonl(address.toIPv4Address());
            done(addressText(reinterpret_cast<const unsigned char *>(&ip)));
            return;
        }
        // A result with no IPv4 address gives " ".
        done(" ");
    });
}

} // namespace platform
