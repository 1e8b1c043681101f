/*
 * Turns download addresses, names and counts into the texts the workers send and show. The
 * addresses are encoded byte by byte. Names are cut at their first "." and last "_". Progress uses
 * integer arithmetic, and times and sizes are formatted into fixed buffers.
 */
#include "client/core/downloads/downnames.h"

#include "formats/siteaddresses.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace downloads {

std::string EncodeSpace(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

std::string requestAddress(std::string_view address)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x21 to 0x7E pass unchanged, "%" among them. A space, DEL and every byte of a
        // multibyte GBK character become "%" plus two upper-case hex digits, so byte 0xB0 becomes
        // "%B0".
        if (byte > 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string baseName(std::string_view name)
{
    const size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

std::string afterLastUnderscore(std::string_view name)
{
    const size_t underscore = name.rfind('_');
    return std::string(underscore == std::string_view::npos ? name : name.substr(underscore + 1));
}

std::string ReadListName(std::string_view reference)
{
    return afterLastUnderscore(baseName(formats::LastUrlSegment(reference)));
}

std::string progressText(std::int64_t received, std::int64_t total)
{
    if (total < 1)
        return byteCountText(received);
    // Tenths of a percent, rounded half away from zero, in integers so that no binary fraction
    // turns 37.45 into 37.4.
    const std::int64_t tenths = std::min<std::int64_t>((received * 2000 + total) / (2 * total), 999);
    // For 3745 received of 10000: (7490000 + 10000) / 20000 = 375 tenths, shown as "37.5%". A full
    // body gives 1000, capped to 999.
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

std::string elapsedText(std::chrono::milliseconds elapsed)
{
    // A negative duration shows as 00:00:00. 90000 s wraps to 01:00:00.
    const long long seconds = std::max<long long>(0, elapsed.count() / 1000);
    std::array<char, 16> text {};
    std::snprintf(
        text.data(), text.size(), "%02lld:%02lld:%02lld", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    return text.data();
}

std::string byteCountText(std::int64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(std::max<std::int64_t>(bytes, 0)) + " B";
    static constexpr const char *kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // 1572864 bytes gives 1536 KB, then 1.5 after one more division: "1.5 MB".
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    std::array<char, 32> text {};
    std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
    return text.data();
}

} // namespace downloads
