// The UDP socket that reports the client's life cycle to the statistics server.
#pragma once

#include "datagram.h"

#include <QObject>

#include <string>
#include <string_view>

class QSocketNotifier;

namespace presence {

class PresenceSocket : public QObject {
    Q_OBJECT
public:
    // What went wrong while opening; the client runs on and its sends then do nothing.
    enum class InitError { None, NoSocket, NoReadEvents };

    explicit PresenceSocket(QObject *parent = nullptr);
    ~PresenceSocket() override;

    InitError initError() const { return m_initError; }
    // The message the user is shown for an init error.
    static const char *initErrorMessage(InitError error);

    // dgStart, dgOnline or dgExit with this computer's disk serial.
    void SendPresence(DatagramType type);
    // Safe from any thread.
    void SendDownloaded(std::string_view fileName);
    void SendSwfRead(std::string_view paperName);

private:
    void sendDatagram(const std::string &bytes);
    void drainOneDatagram();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    InitError m_initError = InitError::None;
};

} // namespace presence
