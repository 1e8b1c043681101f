/*
 * Turns presence datagrams into readable log lines and receives them on a loopback UDP socket.
 * describeDatagram hands the bytes to presence::decodeDatagram, names the decoded type and adds
 * its GBK text fields as quoted UTF-8; bytes it cannot decode become a hex dump. StatsSocket binds
 * in its constructor, so a constructed object is already listening, and receive blocks until one
 * datagram arrives.
 */
#include "site/stats.h"

#include "common/gbk.h"
#include "formats/datagram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace site {

namespace {

// Larger than any UDP payload over IPv4 (at most 65507 bytes), so recvfrom never cuts a datagram
// short.
constexpr size_t kLargestDatagram = 65536;

std::string asText(std::string_view gbkText)
{
    return "\"" + gbk::toQString(gbkText).toStdString() + "\"";
}

std::string typeName(presence::DatagramType type)
{
    switch (type) {
    case presence::DatagramType::Start:
        return "dgStart";
    case presence::DatagramType::Online:
        return "dgOnline";
    case presence::DatagramType::Downloaded:
        return "dgDownloaded";
    case presence::DatagramType::Exit:
        return "dgExit";
    case presence::DatagramType::SwfRead:
        return "dgSwfRead";
    }
    return "?";
}

// Each byte becomes a blank and two lowercase hex digits, e.g. 0x02 0x41 gives "unknown 2 bytes:
// 02 41".
std::string hexDump(std::string_view bytes)
{
    std::string dump = "unknown " + std::to_string(bytes.size()) + " bytes:";
    for (unsigned char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", c);
        dump += hex;
    }
    return dump;
}

} // namespace

std::string describeDatagram(std::string_view bytes)
{
    const std::optional<presence::Decoded> decoded = presence::decodeDatagram(bytes);
    if (!decoded)
        return hexDump(bytes);
    std::string line = typeName(decoded->type);
    // Downloaded carries only the file name, SwfRead carries both the serial and the paper name,
    // and the other three types carry only the serial.
    if (decoded->type != presence::DatagramType::Downloaded)
        line += " serial=" + asText(decoded->diskSerial);
    if (decoded->type == presence::DatagramType::Downloaded)
        line += " file=" + asText(decoded->name);
    if (decoded->type == presence::DatagramType::SwfRead)
        line += " paper=" + asText(decoded->name);
    return line;
}

StatsSocket::StatsSocket(std::uint16_t port)
    : m_fd(::socket(AF_INET, SOCK_DGRAM, 0))
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // When socket() fails, m_fd is negative and bind is skipped. When bind fails, the descriptor
    // is closed here, because the destructor does not run after a constructor throws.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        throw std::runtime_error("Cannot listen on UDP 127.0.0.1:" + std::to_string(port));
    }
}

StatsSocket::~StatsSocket()
{
    ::close(m_fd);
}

std::uint16_t StatsSocket::port() const
{
    sockaddr_in address {};
    socklen_t size = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size);
    return ntohs(address.sin_port);
}

std::optional<std::pair<std::string, std::string>> StatsSocket::receive()
{
    std::string buffer(kLargestDatagram, '\0');
    sockaddr_in sender {};
    socklen_t size = sizeof sender;
    // Blocks until a datagram arrives. Any error, including an interrupted call, returns nullopt.
    const ssize_t got = ::recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&sender), &size);
    if (got < 0)
        return std::nullopt;
    buffer.resize(size_t(got));
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &sender.sin_addr, host, sizeof host);
    return std::make_pair(buffer, std::string(host) + ":" + std::to_string(ntohs(sender.sin_port)));
}

} // namespace site
