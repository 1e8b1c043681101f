// Byte layouts of the presence datagrams the client sends to its statistics server.
// The server itself only listens; incoming datagrams are drained and dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace presence {

constexpr std::uint16_t kPort = 8284;

enum class DatagramType : std::uint8_t {
    Start = 2,
    Online = 3,
    Downloaded = 4,
    Exit = 19,
    SwfRead = 20,
};

constexpr std::size_t kShortSize = 22; // type, disk serial
constexpr std::size_t kDownloadedSize = 257; // type, subtype 1, file name
constexpr std::size_t kSwfReadSize = 277; // type, disk serial, paper name
constexpr std::size_t kSerialField = 21;
constexpr std::size_t kNameField = 255;

// dgStart, dgOnline or dgExit.
std::string shortDatagram(DatagramType type, std::string_view diskSerial);
std::string downloadedDatagram(std::string_view fileName);
std::string swfReadDatagram(std::string_view diskSerial, std::string_view paperName);

// What a datagram of one of the layouts above says; nothing for anything else.
struct Decoded {
    DatagramType type;
    std::string diskSerial; // empty for dgDownloaded
    std::string name; // file or paper name; empty for the short datagrams
};

std::optional<Decoded> decodeDatagram(std::string_view bytes);

} // namespace presence
