/*
 * Tests the presence datagram socket, the host lookup and the single-instance server using a local
 * receiver, local sockets and the event loop. A PresenceSocket sends to the receiver's port only
 * after setPresenceAddress supplies an address. Sends made before then are held and go out in
 * order afterwards, while an address of a single blank marks a host that did not resolve, so those
 * datagrams are dropped. A later copy of the program uses the server name derived from a caption
 * to ask the first copy to show, optionally passing a movie path.
 */
#include "client/platform/diskserial.h"
#include "client/platform/hostlookup.h"
#include "client/platform/presencesocket.h"
#include "client/platform/singleinstance.h"
#include "tests/support/presencereceiver.h"
#include "tests/support/waiting.h"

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
    platform::PresenceSocket socket(receiver.port());
    ASSERT_EQ(socket.initError(), platform::PresenceSocket::InitError::None);
    // The address uses the blank-terminated form that the host lookup produces for a resolved
    // host.
    socket.setPresenceAddress("127.0.0.1 ");

    socket.SendPresence(DatagramType::Start);
    socket.SendPresence(DatagramType::Online);
    // A send from another thread lands between the Online and SwfRead datagrams, because the
    // thread is joined before the next send.
    std::thread worker([&] { socket.SendDownloaded("01_1_2_3_4_5_x.doc"); });
    worker.join();
    socket.SendSwfRead("01_1_2_3_4_5_x.swf");

    // The Start and SwfRead layouts carry the live disk serial.
    const std::string serial = platform::GetDiskSerial();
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

// The host lookup runs beside the window: what is sent before it answers waits for the answer.
TEST(PresenceSocket, DatagramsWaitForTheAddressAndAnUnresolvedHostDropsThem)
{
    // " " is the lookup's answer for a host it could not resolve.
    for (const char *address : {"127.0.0.1 ", " "}) {
        SCOPED_TRACE(address);
        PresenceReceiver receiver;
        platform::PresenceSocket socket(receiver.port());
        socket.SendPresence(DatagramType::Start);
        socket.SendPresence(DatagramType::Online);
        // A short 100 ms wait is enough to see that held datagrams have not gone out yet.
        EXPECT_FALSE(receiver.next(100)) << "nothing before the address is known";
        socket.setPresenceAddress(address);
        socket.SendPresence(DatagramType::Exit);
        if (std::string(address) == " ") {
            // Both the held datagrams and the Exit datagram are dropped.
            EXPECT_FALSE(receiver.next(200)) << "nowhere to send";
            continue;
        }
        for (DatagramType expected : {DatagramType::Start, DatagramType::Online, DatagramType::Exit}) {
            const auto got = receiver.next();
            ASSERT_TRUE(got);
            EXPECT_EQ(got->type, expected);
        }
    }
}

TEST(HostLookup, TheAnswerComesLaterOnTheAskingThread)
{
    const struct {
        const char *host;
        const char *address;
    } cases[] = {
        {"127.0.0.1:8080", "127.0.0.1 "}, {"localhost", "127.0.0.1 "}, {"", " "}, {"no-such-host.invalid", " "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        std::optional<std::string> answer;
        QObject context;
        platform::hostToIpAsync(c.host, &context, [&](const std::string &address) { answer = address; });
        // The callback never runs inside hostToIpAsync itself; it arrives later through the
        // context object's thread.
        EXPECT_FALSE(answer) << "never before the caller goes on";
        ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.address);
        EXPECT_EQ(platform::HostToIP(c.host), c.address) << "the blocking form agrees";
    }
}

TEST(SingleInstance, ALaterCopyAsksTheFirstToShow)
{
    // The process id in the caption keeps names apart when several test runs share a machine.
    const QString name =
        platform::instanceServerName(QString("test caption %1").arg(QCoreApplication::applicationPid()));
    EXPECT_FALSE(std::async(std::launch::async, [&] { return platform::askRunningInstanceToShow(name); }).get())
        << "nobody listens yet";

    platform::InstanceServer server;
    ASSERT_TRUE(server.listen(name));
    // A movie's path reaches the first copy whole, whatever its characters.
    for (const QString &movie :
        {QString(), QString::fromUtf8("/home/u/下载/物理 2023.swf"), QString("/tmp/a\nb c.swf")}) {
        SCOPED_TRACE(movie.toStdString());
        QSignalSpy shown(&server, &platform::InstanceServer::showRequested);
        QSignalSpy opened(&server, &platform::InstanceServer::openRequested);
        // The blocking ask runs on another thread so that this thread can process events, letting
        // the server accept the connection and emit its signals.
        auto asked = std::async(std::launch::async, [&] { return platform::askRunningInstanceToShow(name, movie); });
        while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(asked.get());
        EXPECT_EQ(shown.count(), 1);
        // An empty path asks only to show, with no open request.
        ASSERT_EQ(opened.count(), movie.isEmpty() ? 0 : 1);
        if (!movie.isEmpty()) {
            EXPECT_EQ(opened.at(0).at(0).toString(), movie);
        }
    }
}

TEST(SingleInstance, TheNameIsTakenOverOnlyFromACopyThatIsGone)
{
    const QString name = platform::instanceServerName(QString("takeover %1").arg(QCoreApplication::applicationPid()));
    {
        // A live server holding the name, even one that never reads, makes listen fail and stays
        // reachable.
        QLocalServer slowCopy; // listens, but answers nobody
        ASSERT_TRUE(slowCopy.listen(name));
        platform::InstanceServer later;
        EXPECT_FALSE(later.listen(name)) << "a live copy keeps its name";
        QLocalSocket probe;
        probe.connectToServer(name);
        EXPECT_TRUE(probe.waitForConnected(3000));
        EXPECT_TRUE(slowCopy.waitForNewConnection(3000)) << "and is still reached under it";
    }

    // A copy that ended without closing its server leaves the socket file behind.
    const QByteArray path = QFile::encodeName(QDir::tempPath() + "/" + name);
    // The socket is bound at the path the local server uses under the temporary folder, then
    // closed without ever listening, which leaves a dead socket file behind.
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path plus the terminating zero that the zero-initialised address
    // already supplies.
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(left);
    platform::InstanceServer fresh;
    // listen must notice that nothing answers on that file and replace it.
    EXPECT_TRUE(fresh.listen(name)) << "a name left behind is taken over";
}

TEST(SingleInstance, NamesDependOnTheCaption)
{
    EXPECT_NE(platform::instanceServerName("a"), platform::instanceServerName("b"));
    EXPECT_EQ(platform::instanceServerName("a"), platform::instanceServerName("a"));
}
