#include "artwork.h"

#include <QApplication>
#include <QPainter>

// Plain stand-ins until the drawn pictures land.
namespace shell::art {

namespace {
QPixmap filled(QSize size, QColor colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}
} // namespace

QPixmap captionButton(CaptionKind, THButton::State state, QSize size)
{
    return filled(size, QColor(60 + 30 * int(state), 60, 70));
}
QPixmap logo(QSize size) { return filled(size, QColor(30, 120, 200)); }
QPixmap titleBar(QSize size) { return filled(size, QColor(40, 40, 48)); }
QPixmap frameEdge(QSize size) { return filled(size, QColor(40, 40, 48)); }
QIcon tabPicture(int) { return QIcon(filled(QSize(48, 48), QColor(30, 120, 200))); }
QIcon menuPicture(int) { return QIcon(filled(QSize(16, 16), QColor(30, 120, 200))); }
QIcon trayIcon() { return QIcon(filled(QSize(32, 32), QColor(30, 120, 200))); }
QPixmap questionIcon() { return filled(QSize(33, 33), QColor(30, 120, 200)); }
QPixmap readModePicture(bool fullScreen) { return filled(fullScreen ? QSize(114, 86) : QSize(103, 86), Qt::gray); }
QPixmap smallIcon(int) { return filled(QSize(16, 16), QColor(30, 120, 200)); }
QString darkroomStyleSheet() { return {}; }
void applyDarkroom(QApplication &) {}

} // namespace shell::art
