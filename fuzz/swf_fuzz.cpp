// Any bytes as an SWF movie: parsing may refuse them, but nothing may crash, hang or
// take unbounded memory, neither when parsing nor when drawing nor when reading the page's
// text. Frames are drawn at a size where filling costs what it costs on screen, so that slow
// fills show as timeouts; the text of a frame keeps no more characters than a page keeps.
#include "swf/movie.h"
#include "swf/pagetext.h"
#include "swf/render.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A kept character gives at most two UTF-16 units (one outside the BMP), and a space before it.
void checkTextBound(const swf::Movie &movie, int frame)
{
    swf::FrameLayout layout = swf::frameLayout(movie, frame);
    if (layout.chars.size() > swf::MaxPageChars)
        std::abort();
    size_t units = 0;
    for (const swf::TextLine &line : swf::intoLines(std::move(layout.chars)))
        units += line.boxes.size();
    if (units > 3 * swf::MaxPageChars)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const swf::Movie movie =
            swf::Movie::parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
        const QSize size(800, 600);
        swf::renderFrame(movie, 0, size, Qt::white);
        checkTextBound(movie, 0);
        if (movie.frameCount() > 1)
            swf::renderFrame(movie, movie.frameCount() - 1, size, Qt::white);
    } catch (const swf::ParseError &) {
    }
    return 0;
}
