/*
 * Converts between a QImage and the bytes of an ICO file, writing into or reading from an
 * in-memory buffer through Qt's ICO image format.
 */
#include "client/core/iconcell.h"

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
    return QImage::fromData(QByteArrayView(bytes.data(), qsizetype(bytes.size())), "ICO");
}

} // namespace core
