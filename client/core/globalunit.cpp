/*
 * Converts images to and from ICO bytes held in strings, and derives a SWF file name from an
 * address.
 */
#include "client/core/globalunit.h"

#include <QBuffer>

namespace core {

std::string IconToString(const QImage &icon)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "ICO");
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

QImage iconFromString(std::string_view bytes)
{
    // The bytes are read as ICO only.
    return QImage::fromData(QByteArrayView(bytes.data(), qsizetype(bytes.size())), "ICO");
}

std::string SwfNameFromUrl(std::string_view address)
{
    // Only the part after the last slash counts; an address with no slash is used whole.
    const std::size_t slash = address.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? address : address.substr(slash + 1);
    const std::size_t dot = last.find('.');
    // The name is cut at its first dot: "x/a.b.doc" keeps "a." and gives "a.swf", while a name
    // with no dot gives just "swf".
    const std::string_view kept = dot == std::string_view::npos ? std::string_view() : last.substr(0, dot + 1);
    return std::string(kept) + "swf";
}

} // namespace core
