#include "client/platform/presencesocket.h"

#include "client/platform/diskserial.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace platform {

namespace {

constexpr std::size_t kLargestDrained = 1500;

// The destination from the presence address text; a trailing blank is allowed, and a text that
// is no IPv4 address (the " " of a host that did not resolve) means there is nowhere to send.
std::optional<sockaddr_in> FillPresenceAddress(std::string text, std::uint16_t port)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, text.c_str(), &address.sin_addr) != 1)
        return std::nullopt;
    return address;
}

} // namespace

PresenceSocket::PresenceSocket(std::uint16_t port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_initError = InitError::NoSocket;
        return;
    }
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    if (!m_notifier->isValid()) {
        m_initError = InitError::NoReadEvents;
        return;
    }
    connect(m_notifier, &QSocketNotifier::activated, this, &PresenceSocket::drainOneDatagram);
}

PresenceSocket::~PresenceSocket()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

const char *PresenceSocket::initErrorMessage(InitError error)
{
    switch (error) {
    case InitError::NoSocket:
        return "Winsock Version Error";
    case InitError::NoReadEvents:
        return "WM_SOCKET Error";
    case InitError::None:
        break;
    }
    return "";
}

void PresenceSocket::SendPresence(presence::DatagramType type)
{
    sendDatagram(shortDatagram(type, platform::GetDiskSerial()));
}

void PresenceSocket::SendDownloaded(std::string_view fileName)
{
    sendDatagram(presence::downloadedDatagram(fileName));
}

void PresenceSocket::SendSwfRead(std::string_view paperName)
{
    sendDatagram(presence::swfReadDatagram(platform::GetDiskSerial(), paperName));
}

void PresenceSocket::setPresenceAddress(const std::string &addressText)
{
    std::lock_guard lock(m_mutex);
    m_addressKnown = true;
    m_destination = FillPresenceAddress(addressText, m_port);
    if (m_destination) {
        for (const std::string &bytes : m_waiting)
            sendTo(bytes, *m_destination);
    }
    m_waiting.clear();
}

void PresenceSocket::sendDatagram(const std::string &bytes)
{
    std::lock_guard lock(m_mutex);
    if (!m_addressKnown)
        m_waiting.push_back(bytes);
    else if (m_destination)
        sendTo(bytes, *m_destination);
}

// One call on the shared socket; sends are fire and forget, so the result is not looked at.
void PresenceSocket::sendTo(const std::string &bytes, const sockaddr_in &destination) const
{
    if (m_fd < 0)
        return;
    ::sendto(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&destination),
        sizeof destination);
}

// Nothing that arrives changes the client; a datagram is read only to be dropped.
void PresenceSocket::drainOneDatagram()
{
    char buffer[kLargestDrained];
    ::recv(m_fd, buffer, sizeof buffer, 0);
}

} // namespace platform
