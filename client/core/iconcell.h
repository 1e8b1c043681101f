// The icon cells of every list (the task lists, the catalog's papers): a picture held as the bytes
// of an ICO file, as the list files keep it.
#pragma once

#include <QImage>

#include <string>
#include <string_view>

namespace core {

// The image in ICO file form: what icon cells of lists and task list files hold.
std::string IconToString(const QImage &icon);
// The image an icon cell holds; a null image for bytes that are no icon.
QImage iconFromString(std::string_view bytes);

} // namespace core
