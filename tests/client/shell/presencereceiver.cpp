/*
 * Binds a UDP socket on localhost at the fixed presence port and decodes one datagram per call to
 * next, waiting up to waitMs only when nothing is already queued.
 */
#include "presencereceiver.h"

#include <gtest/gtest.h>

PresenceReceiver::PresenceReceiver()
{
    // A failed bind is recorded as a test failure rather than aborting construction.
    EXPECT_TRUE(m_socket.bind(QHostAddress::LocalHost, presence::kPort)) << "the presence port is taken";
}

std::optional<presence::Decoded> PresenceReceiver::next(int waitMs)
{
    if (!m_socket.hasPendingDatagrams())
        m_socket.waitForReadyRead(waitMs);
    if (!m_socket.hasPendingDatagrams())
        return std::nullopt;
    // The buffer is sized to the pending datagram, so exactly one whole datagram is read.
    QByteArray bytes(int(m_socket.pendingDatagramSize()), '\0');
    m_socket.readDatagram(bytes.data(), bytes.size());
    return presence::DecodeDatagram(bytes.toStdString());
}
