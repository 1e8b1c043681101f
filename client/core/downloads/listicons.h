// The icon cells of the task lists: the fixed bytes they are written with, and what a cell read
// from a file shows, whichever build or program wrote it.
#pragma once

#include "formats/listicons.h"

#include <optional>
#include <string>
#include <string_view>

namespace downloads {

// The cell of an icon, as every build writes it.
const std::string &iconCell(treelist::ListIcon icon);

// The icon a cell shows: its own bytes, or an icon in ICO form whose picture is close to one of
// the icons' pictures, as another build's painter or another program draws them. Nothing for
// bytes that are no icon or show another picture.
std::optional<treelist::ListIcon> iconShown(std::string_view cell);

} // namespace downloads
