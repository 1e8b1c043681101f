// The download center's own status and navigation pictures, drawn in code, 16 x 16.
#pragma once

#include <QImage>

namespace gui {

// The values are the pictures' places in the download center's image list.
enum class DownIcon {
    RecycleBin = 0,
    AllTasks = 2,
    Downed = 4,
    DownloadingEntry = 6,
    Newest = 8,
    Read = 10,
    Best = 12,
    Finished = 16,
    Failed = 18,
    Paused = 20,
    Software = 22,
    Downloading = 24,
};
QImage downManagerIcon(DownIcon icon);

} // namespace gui
