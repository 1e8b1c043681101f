// The download center's own status and navigation pictures, drawn in code, 16 x 16.
#pragma once

#include "client/core/downloads/tasklists.h"

#include <QImage>

namespace downloads {

// By number: 0 recycle bin, 2 all tasks, 4 downloaded, 6 downloading (navigation), 8 newest,
// 10 read, 12 recommended, 16 finished, 18 failed, 20 paused, 22 software, 24 downloading
// (status). A null image for any other number.
QImage DownManagerIcon(int number);

// The icon cells of the lists in ICO form.
ListIcons MakeListIcons();

} // namespace downloads
