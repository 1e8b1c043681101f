// Physical memory figures for the about box.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct MemoryStatus {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
};

// From the text of /proc/meminfo; zero for a figure it does not hold.
MemoryStatus parseMemInfo(std::string_view text);

MemoryStatus readMemoryStatus();

} // namespace platform
