// The statistics server's side of the presence datagrams, for tests: what arrives on the port.
#pragma once

#include "formats/datagram.h"

#include <QUdpSocket>

#include <cstdint>
#include <optional>
#include <string>

class PresenceReceiver {
public:
    // Listens on loopback at port, or at a free port for 0.
    explicit PresenceReceiver(std::uint16_t port = 0);

    std::uint16_t port() const { return m_socket.localPort(); }

    // The next datagram, waiting up to waitMs for one; nothing when none came.
    std::optional<presence::Decoded> next(int waitMs = 5000);

private:
    QUdpSocket m_socket;
};
