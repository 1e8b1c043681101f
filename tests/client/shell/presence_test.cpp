#include "global.h"
#include "globalunit.h"
#include "presencesocket.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUdpSocket>

#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace presence;

namespace {

// The statistics server's side: what arrives on the presence port.
class Receiver {
public:
    Receiver() { EXPECT_TRUE(m_socket.bind(QHostAddress::LocalHost, kPort)) << "port 8284 is taken"; }

    std::string next()
    {
        if (!m_socket.hasPendingDatagrams())
            m_socket.waitForReadyRead(5000);
        if (!m_socket.hasPendingDatagrams())
            return {};
        QByteArray bytes(int(m_socket.pendingDatagramSize()), '\0');
        m_socket.readDatagram(bytes.data(), bytes.size());
        return bytes.toStdString();
    }

private:
    QUdpSocket m_socket;
};

} // namespace

TEST(PresenceSocket, SendsEachLayoutToThePresenceAddress)
{
    Receiver receiver;
    shell::site().presenceAddress = "127.0.0.1 ";
    PresenceSocket socket;
    ASSERT_EQ(socket.initError(), PresenceSocket::InitError::None);

    socket.SendPresence(DatagramType::Start);
    socket.SendPresence(DatagramType::Online);
    std::thread worker([&] { socket.SendDownloaded("01_1_2_3_4_5_x.doc"); });
    worker.join();
    socket.SendSwfRead("01_1_2_3_4_5_x.swf");

    const std::string serial = shell::GetDiskSerial();
    const auto start = DecodeDatagram(receiver.next());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->type, DatagramType::Start);
    EXPECT_EQ(start->diskSerial, serial);
    EXPECT_EQ(DecodeDatagram(receiver.next())->type, DatagramType::Online);
    EXPECT_EQ(DecodeDatagram(receiver.next())->name, "01_1_2_3_4_5_x.doc");
    const auto read = DecodeDatagram(receiver.next());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "01_1_2_3_4_5_x.swf");
    EXPECT_EQ(read->diskSerial, serial);
}

TEST(PresenceSocket, AnUnresolvedHostSendsNothing)
{
    Receiver receiver;
    PresenceSocket socket;
    shell::site().presenceAddress = " ";
    socket.SendPresence(DatagramType::Start);
    shell::site().presenceAddress = "127.0.0.1 ";
    socket.SendPresence(DatagramType::Exit);
    EXPECT_EQ(DecodeDatagram(receiver.next())->type, DatagramType::Exit) << "the first send went nowhere";
}

TEST(SingleInstance, ALaterCopyAsksTheFirstToShow)
{
    const QString name = shell::InstanceServerName(QString("test caption %1").arg(QCoreApplication::applicationPid()));
    EXPECT_FALSE(std::async(std::launch::async, [&] { return shell::AskRunningInstanceToShow(name); }).get())
        << "nobody listens yet";

    shell::InstanceServer server;
    ASSERT_TRUE(server.listen(name));
    QSignalSpy shown(&server, &shell::InstanceServer::showRequested);
    auto asked = std::async(std::launch::async, [&] { return shell::AskRunningInstanceToShow(name); });
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(shown.count(), 1);
}

TEST(SingleInstance, NamesDependOnTheCaption)
{
    EXPECT_NE(shell::InstanceServerName("a"), shell::InstanceServerName("b"));
    EXPECT_EQ(shell::InstanceServerName("a"), shell::InstanceServerName("a"));
}
