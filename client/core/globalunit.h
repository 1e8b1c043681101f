// Small helpers shared by the client's parts: icons in list cells, waiting with the GUI
// responsive, paper file names.
#pragma once

#include <QImage>

#include <string>
#include <string_view>

namespace core {

// The image in ICO file form: what icon cells of lists and task list files hold.
std::string IconToString(const QImage &icon);
// The image an icon cell holds; a null image for bytes that are no icon.
QImage iconFromString(std::string_view bytes);

// The SWF file name of the document named at the end of an address: "x/a.b.doc" gives "a.swf".
std::string SwfNameFromUrl(std::string_view address);

} // namespace core
