// Reads back the structure of a movie the site wrote: header, tags, frames and shapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace swfcheck {

struct Tag {
    std::uint16_t code;
    std::string body;
};

struct Movie {
    std::string signature; // "FWS" or "CWS"
    int version = 0;
    std::uint32_t declaredLength = 0;
    std::uint32_t realLength = 0; // after decompression, header included
    int frameCount = 0;
    std::vector<Tag> tags;
};

// Throws std::runtime_error for bytes that are no well-formed movie.
Movie parse(std::string_view bytes);

// The number of edges of a DefineShape body; throws when its records do not end
// exactly where the tag ends.
int ShapeEdges(std::string_view body);

} // namespace swfcheck
