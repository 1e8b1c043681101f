// The value of a hexadecimal digit, as escapes in RTF and in URLs write them.
#pragma once

namespace hex {

// 0 to 15, or -1 for a character that is no hexadecimal digit.
constexpr int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace hex
