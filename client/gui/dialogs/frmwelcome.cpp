/*
 * Only a frameless widget of fixed 418 by 212 size with the welcome title.
 */
#include "client/gui/dialogs/frmwelcome.h"

namespace gui {

TuFrmWelcome::TuFrmWelcome(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("欢迎使用佩姆(Pemra)-海量试题下载利器"));
    setFixedSize(418, 212);
}

} // namespace gui
