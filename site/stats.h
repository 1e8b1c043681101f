// The statistics receiver: listens for the client's presence datagrams on UDP and
// describes each one in a line of UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace site {

// "dgStart serial=\"…\"", "dgDownloaded file=\"…\"" and so on for the five layouts;
// "unknown N bytes: 02 41 …" (a hex dump) for anything else.
std::string describeDatagram(std::string_view bytes);

// A UDP socket bound to 127.0.0.1.
class StatsSocket {
public:
    // Port 0 takes a free port. Throws std::runtime_error when it cannot bind.
    explicit StatsSocket(std::uint16_t port);
    ~StatsSocket();
    StatsSocket(const StatsSocket &) = delete;
    StatsSocket &operator=(const StatsSocket &) = delete;

    std::uint16_t port() const;
    // The next datagram and its sender ("127.0.0.1:40000"); nothing when interrupted.
    std::optional<std::pair<std::string, std::string>> receive();

private:
    int m_fd = -1;
};

} // namespace site
