#include "client/gui/mainwindow/trayicon.h"

#include "client/gui/theme/artwork.h"

#include <QSystemTrayIcon>

namespace gui {

TrayIcon::TrayIcon(QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_ctlICO(new QSystemTrayIcon(art::trayIcon(), this))
{
    m_ctlICO->setToolTip(QStringLiteral("佩姆（Pemra）V1.0.3海量试题下载"));
    m_ctlICO->setContextMenu(menu);
    connect(m_ctlICO, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
    });
    m_ctlICO->show();
}

} // namespace gui
