/*
 * Implements the Base64 calls of pmcode.h. encode and decode work on std::string, and toResult
 * copies the outcome into a malloc'd, zero-terminated buffer that the caller hands back to
 * PMCodeFree. A null input pointer is read as empty, whatever length comes with it. Text that
 * fails to decode comes back as an empty result, so a null return only means the allocation
 * failed.
 */
#include "pmcode/pmcode.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextetOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string encode(std::string_view in)
{
    std::string out;
    // The size is exact: every started group of three bytes gives four characters, so 5 bytes
    // reserve 8.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = in.size() - i;
    // One leftover byte gives two characters and "==", while two leftover bytes give three
    // characters and "=".
    if (rest > 0) {
        unsigned v = (unsigned char)in[i] << 16;
        if (rest == 2)
            v |= (unsigned char)in[i + 1] << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// Padding may only close the text: after the first '=' nothing but '=' and blanks may follow.
std::optional<std::string> decode(std::string_view in)
{
    std::string out;
    out.reserve(in.size() / 4 * 3 + 3);
    unsigned buffer = 0;
    int bits = 0;
    size_t sextets = 0;
    size_t padding = 0;
    for (unsigned char c : in) {
        if (isBlank(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = sextetOf(c);
        if (value < 0 || padding > 0)
            return std::nullopt;
        buffer = buffer << 6 | unsigned(value);
        bits += 6;
        ++sextets;
        // bits cycles 6, 4, 2, 0 over each group of four sextets. The bits still to be read
        // therefore always sit at the bottom of buffer, and the ones shifted out past its width
        // are no longer needed.
        if (bits >= 8) {
            bits -= 8;
            out += char(buffer >> bits & 0xFF);
        }
    }
    // Seven sextets with no padding pass, but a single sextet left over cannot make a byte. With
    // padding, the total must be a multiple of four: 6 sextets with "=" fail, and 6 with "=="
    // pass. Bits left after the last whole byte are dropped.
    if (sextets % 4 == 1 || padding > 2 || (padding > 0 && (sextets + padding) % 4 != 0))
        return std::nullopt;
    return out;
}

char *toResult(const std::string &bytes, size_t *outLength)
{
    char *result = static_cast<char *>(std::malloc(bytes.size() + 1));
    if (!result)
        return nullptr;
    std::memcpy(result, bytes.data(), bytes.size());
    result[bytes.size()] = '\0';
    if (outLength)
        *outLength = bytes.size();
    return result;
}

std::string_view viewOf(const char *in, size_t length)
{
    return in ? std::string_view(in, length) : std::string_view();
}

} // namespace

extern "C" {

char *Base64Encode(const char *in, size_t inLength, size_t *outLength)
{
    return toResult(encode(viewOf(in, inLength)), outLength);
}

char *Base64Decode(const char *in, size_t inLength, size_t *outLength)
{
    // Refused input becomes an empty string here, so the caller sees a zero length rather than a
    // null pointer.
    return toResult(decode(viewOf(in, inLength)).value_or(std::string()), outLength);
}

void PMCodeFree(char *result)
{
    std::free(result);
}
}
