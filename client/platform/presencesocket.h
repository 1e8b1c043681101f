// The UDP socket that reports the client's life cycle to the statistics server.
#pragma once

#include "formats/datagram.h"

#include <QObject>

#include <netinet/in.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;

namespace platform {

class PresenceSocket : public QObject {
    Q_OBJECT
public:
    // What went wrong while opening; the client runs on and its sends then do nothing.
    enum class InitError { None, NoSocket, NoReadEvents };

    // Datagrams go to port on the presence address; tests give a port of their own.
    explicit PresenceSocket(std::uint16_t port = presence::kPort, QObject *parent = nullptr);
    ~PresenceSocket() override;

    InitError initError() const { return m_initError; }
    // The message the user is shown for an init error.
    static const char *initErrorMessage(InitError error);

    // The address of the statistics server: dotted IPv4, a trailing blank allowed; anything else
    // (the " " of a host that did not resolve) means there is nowhere to send. Datagrams sent
    // before the address is known wait for it and go out then, or are dropped with it.
    void setPresenceAddress(const std::string &addressText);

    // dgStart, dgOnline or dgExit with this computer's disk serial.
    void SendPresence(presence::DatagramType type);
    // Safe from any thread.
    void SendDownloaded(std::string_view fileName);
    void SendSwfRead(std::string_view paperName);

private:
    void sendDatagram(const std::string &bytes);
    void sendTo(const std::string &bytes, const sockaddr_in &destination) const;
    void drainOneDatagram();

    std::uint16_t m_port;
    int m_fd = -1;
    std::mutex m_mutex; // guards the address and the waiting datagrams: workers send too
    bool m_addressKnown = false;
    std::optional<sockaddr_in> m_destination;
    std::vector<std::string> m_waiting;
    QSocketNotifier *m_notifier = nullptr;
    InitError m_initError = InitError::None;
};

} // namespace platform
