// The client's own pictures, drawn in code in one dark style, whose colours come from the dark theme.
#pragma once

#include "client/gui/theme/buttonstate.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace gui::art {

enum class CaptionKind { Menu, Minimise, Maximise, Restore, Close };

// A caption button picture for one state of an image-state button.
QPixmap captionButton(CaptionKind kind, ButtonState state, QSize size = QSize(36, 18));

// The program's logo (title bars, about box).
QPixmap logo(QSize size = QSize(50, 32));

// The background of a drawn title bar of the given size.
QPixmap titleBar(QSize size);

// The background of a 5-pixel frame edge along the left, right or bottom of a window.
QPixmap frameEdge(QSize size);

// Tab pictures, 48 x 48, by their number in the tab image list:
// 3 paper catalog, 4 download center, 5 my papers, 7 reading center.
QIcon tabPicture(int number);

// Menu pictures, 16 x 16, by their number in the menu image list:
// 1 catalog, 6 reading, 14 downloads, 24 my papers, 34 start all, 36 pause all, 40 settings.
QIcon menuPicture(int number);

QIcon trayIcon();

// The question mark of the close prompt, 33 x 33.
QPixmap questionIcon();

// The two pictures of the reading-mode prompt: normal mode 103 x 86, full screen 114 x 86.
QPixmap readModePicture(bool fullScreen);

// The small icons of the paper lists, 16 x 16: 0 download, 1 read, 2 answer.
QPixmap smallIcon(int number);

} // namespace gui::art
