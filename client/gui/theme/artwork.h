// The client's own pictures, drawn in code in one dark style, whose colours come from the dark theme.
#pragma once

#include "client/gui/theme/buttonstate.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;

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

// Tab pictures, 48 x 48; the values are their places in the tab image list.
enum class TabPicture { Catalog = 3, Downloads = 4, MyPapers = 5, Reading = 7, Notebook = 100 };
QIcon tabPicture(TabPicture picture);
// The tab picture with a count in a round mark at its top right corner; none when count is 0.
QIcon tabPicture(TabPicture picture, int count);

// Menu pictures, 16 x 16; the values are their places in the menu image list.
enum class MenuPicture {
    Catalog = 1,
    Reading = 6,
    Downloads = 14,
    MyPapers = 24,
    StartAll = 34,
    PauseAll = 36,
    Settings = 40
};
QIcon menuPicture(MenuPicture picture);

QIcon trayIcon();
// The program's mark that the tray icon shows, painted into area on any device: the package's
// icons, pictures and a scalable SVG, are painted by it too.
void paintProgramIcon(QPainter &p, QSizeF area);

// The question mark of the close prompt, 33 x 33.
QPixmap questionIcon();

// The two pictures of the reading-mode prompt: normal mode 103 x 86, full screen 114 x 86.
QPixmap readModePicture(bool fullScreen);

// The small icons of the paper lists, 16 x 16.
enum class SmallIcon { Download, Read, Answer };
QPixmap smallIcon(SmallIcon icon);

} // namespace gui::art
