// Finding a copy of the client that already runs for this user, and handing over to it.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

// The local socket name of the copy whose main window has this caption, for this user.
QString InstanceServerName(const QString &caption);

// Asks the copy listening under serverName to show itself and waits until it has handled it.
// False when no copy answers.
bool AskRunningInstanceToShow(const QString &serverName);

// Listens for the show requests of later copies.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject *parent = nullptr);
    // False when the name cannot be taken; the client then simply runs without it.
    bool listen(const QString &serverName);

signals:
    void showRequested();

private:
    void answerNextRequest();

    QLocalServer *m_server;
};

} // namespace platform
