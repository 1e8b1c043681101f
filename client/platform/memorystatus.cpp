/*
 * Reads /proc/meminfo and picks out MemTotal and MemAvailable, which the file states in kB,
 * converting each to bytes; a missing or unreadable figure stays zero.
 */
#include "client/platform/memorystatus.h"

#include "common/files.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

std::uint64_t kilobytesField(std::string_view text, std::string_view name)
{
    const std::size_t at = text.find(name);
    if (at == std::string_view::npos)
        return 0;
    std::string_view rest = text.substr(at + name.size());
    // Blanks after the label are skipped, and from_chars stops at " kB"; when no digits follow,
    // kilobytes stays 0. Example: "MemTotal:  16384 kB" gives 16777216.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    std::uint64_t kilobytes = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    return kilobytes * 1024;
}

} // namespace

MemoryStatus parseMemInfo(std::string_view text)
{
    return {kilobytesField(text, "MemTotal:"), kilobytesField(text, "MemAvailable:")};
}

MemoryStatus readMemoryStatus()
{
    return parseMemInfo(files::readFile("/proc/meminfo").value_or(""));
}

} // namespace platform
