/*
 * Checks the site's statistics receiver in two ways. describeDatagram must turn each datagram
 * layout built by the presence helpers into one readable line, and dump anything else, even an
 * empty datagram, as a byte count and hex bytes. A StatsSocket must also receive a datagram sent
 * to it over loopback, together with the sender's address.
 */
#include "site/stats.h"

#include "common/gbk.h"
#include "formats/datagram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using presence::DatagramType;

TEST(StatsReceiver, DescribesEachLayoutAndDumpsTheRest)
{
    const std::string paper = gbk::literal("01_01_001_002_003_120_2009年 语文.doc");
    const struct {
        std::string datagram;
        std::string line;
    } cases[] = {
        {presence::shortDatagram(DatagramType::Start, "WD-123"), "dgStart serial=\"WD-123\""},
        {presence::shortDatagram(DatagramType::Online, ""), "dgOnline serial=\"\""},
        {presence::shortDatagram(DatagramType::Exit, "S"), "dgExit serial=\"S\""},
        {presence::downloadedDatagram(paper), "dgDownloaded file=\"01_01_001_002_003_120_2009年 语文.doc\""},
        {presence::swfReadDatagram("WD-123", paper),
            "dgSwfRead serial=\"WD-123\" paper=\"01_01_001_002_003_120_2009年 语文.doc\""},
        {std::string("\x02\x41", 2), "unknown 2 bytes: 02 41"},
        {"", "unknown 0 bytes:"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(site::describeDatagram(c.datagram), c.line);
}

TEST(StatsReceiver, ReceivesADatagramSentToItsPort)
{
    // Port 0 is passed, and the sender then aims at whatever port() reports, so no fixed port is
    // needed.
    site::StatsSocket receiver(0);
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(receiver.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string datagram = presence::shortDatagram(DatagramType::Start, "X1");
    // The send must hand over the whole datagram at once, or the receive below would have nothing
    // complete to compare.
    ASSERT_EQ(::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
        ssize_t(datagram.size()));
    ::close(sender);

    const auto received = receiver.receive();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->first, datagram);
    // rfind from position 0 only matches at the start, so this checks that the sender text begins
    // with the loopback address and a colon.
    EXPECT_EQ(received->second.rfind("127.0.0.1:", 0), 0u);
}

} // namespace
