#include "tests/support/presencereceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

PresenceReceiver::PresenceReceiver(std::uint16_t port)
{
    EXPECT_TRUE(m_socket.bind(QHostAddress::LocalHost, port)) << "the presence port " << port << " is taken";
}

// The client's sends may wait for its host lookup, which answers through the event loop: the
// loop runs while we wait.
std::optional<presence::Decoded> PresenceReceiver::next(int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_socket.hasPendingDatagrams() && clock.elapsed() < waitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_socket.waitForReadyRead(10);
    }
    if (!m_socket.hasPendingDatagrams())
        return std::nullopt;
    QByteArray bytes(int(m_socket.pendingDatagramSize()), '\0');
    m_socket.readDatagram(bytes.data(), bytes.size());
    return presence::decodeDatagram(bytes.toStdString());
}
