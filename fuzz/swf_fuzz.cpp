// Any bytes as an SWF movie: parsing may refuse them, but nothing may crash, hang or
// take unbounded memory, neither when parsing nor when drawing. Frames are drawn at a size
// where filling costs what it costs on screen, so that slow fills show as timeouts.
#include "swf/movie.h"
#include "swf/render.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const swf::Movie movie =
            swf::Movie::parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
        const QSize size(800, 600);
        swf::renderFrame(movie, 0, size, Qt::white);
        if (movie.frameCount() > 1)
            swf::renderFrame(movie, movie.frameCount() - 1, size, Qt::white);
    } catch (const swf::ParseError &) {
    }
    return 0;
}
