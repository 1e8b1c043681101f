// The codec library's Base64 on arbitrary bytes: decoding must take any text, whatever decodes
// must survive encoding and decoding again, and any bytes must come back from their encoding.
#include "pmcode/pmcode.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::string decoded = pmcode::base64Decode(bytes);
    if (pmcode::base64Decode(pmcode::base64Encode(decoded)) != decoded)
        std::abort();
    const std::string encoded = pmcode::base64Encode(bytes);
    if (encoded.size() != (size + 2) / 3 * 4 || pmcode::base64Decode(encoded) != bytes)
        std::abort();
    return 0;
}
