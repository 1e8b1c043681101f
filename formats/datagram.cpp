/*
 * Packs and unpacks the presence datagrams as zero-filled buffers of fixed size, each holding a
 * type byte followed by zero-terminated text fields at fixed offsets.
 */
#include "formats/datagram.h"

#include <algorithm>

namespace presence {

namespace {

// A zero-terminated text in a fixed field. A text too long for its field is cut so that the
// terminator always fits; the bytes after the terminator are zero.
void putText(std::string &buffer, std::size_t offset, std::size_t field, std::string_view text)
{
    // Copies at most field - 1 bytes and relies on withType having zero-filled the buffer for the
    // terminator and padding; for example, a 30-byte serial keeps 20 bytes, and byte 21 of its
    // field stays zero.
    const std::size_t length = std::min(text.size(), field - 1);
    std::copy_n(text.data(), length, buffer.begin() + std::ptrdiff_t(offset));
}

std::string textAt(std::string_view bytes, std::size_t offset, std::size_t field)
{
    const std::string_view slot = bytes.substr(offset, field);
    // A field with no zero byte gives all of its bytes, because find returns npos.
    return std::string(slot.substr(0, slot.find('\0')));
}

std::string withType(std::size_t size, DatagramType type)
{
    std::string buffer(size, '\0');
    buffer[0] = char(type);
    return buffer;
}

} // namespace

std::string shortDatagram(DatagramType type, std::string_view diskSerial)
{
    std::string buffer = withType(kShortSize, type);
    putText(buffer, 1, kSerialField, diskSerial);
    return buffer;
}

std::string downloadedDatagram(std::string_view fileName)
{
    std::string buffer = withType(kDownloadedSize, DatagramType::Downloaded);
    buffer[1] = 1;
    putText(buffer, 2, kNameField, fileName);
    return buffer;
}

std::string swfReadDatagram(std::string_view diskSerial, std::string_view paperName)
{
    std::string buffer = withType(kSwfReadSize, DatagramType::SwfRead);
    putText(buffer, 1, kSerialField, diskSerial);
    putText(buffer, 1 + kSerialField, kNameField, paperName);
    return buffer;
}

std::optional<Decoded> decodeDatagram(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    const auto type = DatagramType(std::uint8_t(bytes[0]));
    switch (type) {
    case DatagramType::Start:
    case DatagramType::Online:
    case DatagramType::Exit:
        // Each layout is accepted only at its exact size: 22 is 1 + 21, 257 is 1 + 1 + 255, and
        // 277 is 1 + 21 + 255.
        if (bytes.size() != kShortSize)
            return std::nullopt;
        return Decoded {type, textAt(bytes, 1, kSerialField), {}};
    case DatagramType::Downloaded:
        if (bytes.size() != kDownloadedSize || bytes[1] != 1)
            return std::nullopt;
        return Decoded {type, {}, textAt(bytes, 2, kNameField)};
    case DatagramType::SwfRead:
        if (bytes.size() != kSwfReadSize)
            return std::nullopt;
        return Decoded {type, textAt(bytes, 1, kSerialField), textAt(bytes, 1 + kSerialField, kNameField)};
    }
    // A type byte outside the enum's values falls out of the switch to this line.
    return std::nullopt;
}

} // namespace presence
