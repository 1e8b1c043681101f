// The statistics server's side of the presence datagrams, for tests: what arrives on the port.
#pragma once

#include "datagram.h"

#include <QUdpSocket>

#include <optional>
#include <string>

class PresenceReceiver {
public:
    PresenceReceiver();

    // The next datagram, waiting up to waitMs for one; nothing when none came.
    std::optional<presence::Decoded> next(int waitMs = 5000);

private:
    QUdpSocket m_socket;
};
