// C++ face of the codec library: byte strings in, byte strings out.
#pragma once

#include "pmcode/pmcode.h"

#include <memory>
#include <string>
#include <string_view>

namespace pmcode {

namespace detail {
using Call = char *(*)(const char *, size_t, size_t *);

inline std::string callCodec(Call call, std::string_view in)
{
    size_t length = 0;
    std::unique_ptr<char, void (*)(char *)> out(call(in.data(), in.size(), &length), PMCodeFree);
    if (!out)
        throw std::bad_alloc();
    return std::string(out.get(), length);
}
} // namespace detail

inline std::string base64Encode(std::string_view bytes)
{
    return detail::callCodec(Base64Encode, bytes);
}

inline std::string base64Decode(std::string_view text)
{
    return detail::callCodec(Base64Decode, text);
}

} // namespace pmcode
