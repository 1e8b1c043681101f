// The client's icon in the tray: its tooltip, the main menu on the right button, and a click
// that hides or shows the main window.
#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace gui {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(QMenu *menu, QObject *parent);
    // While a mock exam runs its time left shows under the client's name; empty: the name alone.
    void showExamClock(const QString &clock);

signals:
    // A click on the icon: the main window hides when it is visible and shows otherwise.
    void clicked();

private:
    QSystemTrayIcon *m_ctlICO;
};

} // namespace gui
