/*
 * Creates and shows the tray icon with the main menu as its context menu. It turns a plain click
 * into clicked() and can add an exam clock after the fixed tooltip.
 */
#include "client/gui/mainwindow/trayicon.h"

#include "client/gui/theme/artwork.h"

#include <QSystemTrayIcon>

namespace gui {

namespace {

const QString kToolTip = QStringLiteral("佩姆（Pemra）V1.0.3海量试题下载");

} // namespace

TrayIcon::TrayIcon(QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_ctlICO(new QSystemTrayIcon(art::trayIcon(), this))
{
    m_ctlICO->setToolTip(kToolTip);
    m_ctlICO->setContextMenu(menu);
    connect(m_ctlICO, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
    });
    m_ctlICO->show();
}

void TrayIcon::showExamClock(const QString &clock)
{
    // An empty clock brings back the fixed tooltip; otherwise the clock follows on a second line.
    m_ctlICO->setToolTip(clock.isEmpty() ? kToolTip : kToolTip + QStringLiteral("\n模拟考试 ") + clock);
}

} // namespace gui
