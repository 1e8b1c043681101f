/*
 * Runs the same checks against the shell variant, where the presence address lives in the shared
 * shell::site() record rather than being passed to the socket. The socket reads that record at
 * each send. A send made while the address is a single blank is dropped, not held, and the next
 * send goes to whatever address is set then. The single-instance tests carry no movie path.
 */
#include "global.h"
#include "globalunit.h"
#include "presencesocket.h"
#include "presencereceiver.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace presence;


TEST(PresenceSocket, SendsEachLayoutToThePresenceAddress)
{
    PresenceReceiver receiver;
    // The address is set before the socket is built, so the very first send already has somewhere
    // to go.
    shell::site().presenceAddress = "127.0.0.1 ";
    PresenceSocket socket;
    ASSERT_EQ(socket.initError(), PresenceSocket::InitError::None);

    socket.SendPresence(DatagramType::Start);
    socket.SendPresence(DatagramType::Online);
    std::thread worker([&] { socket.SendDownloaded("01_1_2_3_4_5_x.doc"); });
    worker.join();
    socket.SendSwfRead("01_1_2_3_4_5_x.swf");

    const std::string serial = shell::GetDiskSerial();
    const auto start = receiver.next();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->type, DatagramType::Start);
    EXPECT_EQ(start->diskSerial, serial);
    EXPECT_EQ(receiver.next()->type, DatagramType::Online);
    EXPECT_EQ(receiver.next()->name, "01_1_2_3_4_5_x.doc");
    const auto read = receiver.next();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "01_1_2_3_4_5_x.swf");
    EXPECT_EQ(read->diskSerial, serial);
}

TEST(PresenceSocket, AnUnresolvedHostSendsNothing)
{
    PresenceReceiver receiver;
    PresenceSocket socket;
    shell::site().presenceAddress = " ";
    socket.SendPresence(DatagramType::Start);
    shell::site().presenceAddress = "127.0.0.1 ";
    socket.SendPresence(DatagramType::Exit);
    // Exit being the first arrival shows that the Start sent to " " was dropped rather than kept
    // for later.
    EXPECT_EQ(receiver.next()->type, DatagramType::Exit) << "the first send went nowhere";
}

TEST(SingleInstance, ALaterCopyAsksTheFirstToShow)
{
    const QString name = shell::InstanceServerName(QString("test caption %1").arg(QCoreApplication::applicationPid()));
    EXPECT_FALSE(std::async(std::launch::async, [&] { return shell::AskRunningInstanceToShow(name); }).get())
        << "nobody listens yet";

    shell::InstanceServer server;
    ASSERT_TRUE(server.listen(name));
    QSignalSpy shown(&server, &shell::InstanceServer::showRequested);
    // The ask blocks, so it runs on another thread while this thread processes events for the
    // server.
    auto asked = std::async(std::launch::async, [&] { return shell::AskRunningInstanceToShow(name); });
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(shown.count(), 1);
}

TEST(SingleInstance, TheNameIsTakenOverOnlyFromACopyThatIsGone)
{
    const QString name = shell::InstanceServerName(QString("takeover %1").arg(QCoreApplication::applicationPid()));
    {
        QLocalServer slowCopy; // listens, but answers nobody
        ASSERT_TRUE(slowCopy.listen(name));
        shell::InstanceServer later;
        EXPECT_FALSE(later.listen(name)) << "a live copy keeps its name";
        QLocalSocket probe;
        probe.connectToServer(name);
        EXPECT_TRUE(probe.waitForConnected(3000));
        EXPECT_TRUE(slowCopy.waitForNewConnection(3000)) << "and is still reached under it";
    }

    // A copy that ended without closing its server leaves the socket file behind.
    const QByteArray path = QFile::encodeName(QDir::tempPath() + "/" + name);
    // The socket is bound at the local server's path and closed without listening, which leaves a
    // dead socket file that listen must take over.
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(left);
    shell::InstanceServer fresh;
    EXPECT_TRUE(fresh.listen(name)) << "a name left behind is taken over";
}

TEST(SingleInstance, NamesDependOnTheCaption)
{
    EXPECT_NE(shell::InstanceServerName("a"), shell::InstanceServerName("b"));
    EXPECT_EQ(shell::InstanceServerName("a"), shell::InstanceServerName("a"));
}
