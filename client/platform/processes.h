// Counting the running copies of a program.
#pragma once

#include <string_view>

namespace platform {

// The number of running processes whose program file is called programName, in any letter
// case, this process included.
int CountRunning(std::string_view programName = "pemra");

} // namespace platform
