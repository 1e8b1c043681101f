// Finding a copy of the client that already runs for this user, and handing over to it.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

// The local socket name of the copy whose main window has this caption, for this user.
QString instanceServerName(const QString &caption);

// Asks the copy listening under serverName to show itself and waits until it has handled it;
// with a movie (an absolute path), to open it as well. False when no copy answers.
bool askRunningInstanceToShow(const QString &serverName, const QString &movie = {});

// Listens for the show requests of later copies.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject *parent = nullptr);
    // False when the name cannot be taken, also when a live copy owns it; the client then simply
    // runs without it. A name left behind by a copy that ended is taken over.
    bool listen(const QString &serverName);

signals:
    void showRequested();
    // After showRequested, when the later copy was started with a movie.
    void openRequested(const QString &movie);

private:
    void answerNextRequest();

    QLocalServer *m_server;
};

} // namespace platform
