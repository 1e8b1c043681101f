// Captions and messages stand in the sources as UTF-8 literals; widgets take them as QString.
#pragma once

#include <QString>

namespace uitext {

inline QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace uitext
