// How pemra-tool writes GBK text on its UTF-8 output.
#pragma once

#include <string>

namespace tool {

// The text in UTF-8 with "\\", "\t", "\n" and "\r" for a backslash, tab, line feed and
// carriage return, so that one value never spans fields or lines.
std::string escapedText(const std::string &gbkBytes);

} // namespace tool
