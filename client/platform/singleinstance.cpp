#include "client/platform/singleinstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace platform {

namespace {
constexpr int kAnswerWaitMs = 3000;
const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";
// "open " and the movie's path in UTF-8, Base64-coded so that any byte of a path stays on one line.
const QByteArray kOpenRequest = "open ";
} // namespace

QString instanceServerName(const QString &caption)
{
    const QByteArray digest = QCryptographicHash::hash(caption.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QString("pemra-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool askRunningInstanceToShow(const QString &serverName, const QString &movie)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(kAnswerWaitMs))
        return false;
    socket.write(movie.isEmpty() ? kShowRequest : kOpenRequest + movie.toUtf8().toBase64() + '\n');
    if (!socket.waitForBytesWritten(kAnswerWaitMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerWaitMs))
            return false;
    }
    return socket.readLine() == kShownAnswer;
}

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::answerNextRequest);
}

namespace {

// A copy that owns the name accepts connections, however slow it is to answer them; a name left
// behind by a copy that ended refuses them.
bool ownedByALiveCopy(const QString &serverName)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    return probe.waitForConnected(kAnswerWaitMs);
}

} // namespace

// Connects first: listening with access options puts the new socket in place of any old one, so
// only a name nobody accepts on, left behind by a copy that ended, may be taken over.
bool InstanceServer::listen(const QString &serverName)
{
    if (ownedByALiveCopy(serverName))
        return false;
    QLocalServer::removeServer(serverName);
    return m_server->listen(serverName);
}

void InstanceServer::answerNextRequest()
{
    QLocalSocket *client = m_server->nextPendingConnection();
    if (!client)
        return;
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
        if (!client->canReadLine())
            return;
        const QByteArray request = client->readLine();
        if (request == kShowRequest || (request.startsWith(kOpenRequest) && request.endsWith('\n'))) {
            emit showRequested();
            if (request != kShowRequest)
                emit openRequested(
                    QString::fromUtf8(QByteArray::fromBase64(request.mid(kOpenRequest.size()).chopped(1))));
            client->write(kShownAnswer);
            client->flush();
        }
        client->disconnectFromServer();
    });
}

} // namespace platform
