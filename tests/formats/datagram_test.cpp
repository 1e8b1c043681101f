/*
 * Tests the presence datagrams. Short ones are 22 bytes: a type byte, a serial field and
 * terminators. The downloaded one is 257 bytes and starts with two fixed bytes. The SWF-read one
 * is 277 bytes, with its name at offset 22. decodeDatagram reads back each layout built here and
 * returns nothing for empty text, an unknown type byte or a wrong size.
 */
#include "formats/datagram.h"

#include <gtest/gtest.h>

using namespace presence;

TEST(Datagram, ShortLayouts)
{
    const std::string twenty = "ABCDEFGHIJ0123456789";
    struct Case {
        DatagramType type;
        std::string serial;
        std::string expectedSerialField;
    } cases[] = {
        {DatagramType::Start, "WD-123", "WD-123"},
        {DatagramType::Online, "", ""},
        {DatagramType::Exit, twenty, twenty},
        {DatagramType::Exit, twenty + "XY", twenty},
    };
    for (const auto &c : cases) {
        const std::string d = shortDatagram(c.type, c.serial);
        // Worked size: 1 type byte, plus at most 20 serial bytes, plus a final byte that stays
        // '\0', gives 22. A 22-byte serial therefore keeps only its first 20 bytes.
        ASSERT_EQ(d.size(), 22u);
        EXPECT_EQ(std::uint8_t(d[0]), std::uint8_t(c.type));
        EXPECT_EQ(d.substr(1, c.expectedSerialField.size()), c.expectedSerialField);
        EXPECT_EQ(d[1 + c.expectedSerialField.size()], '\0') << "terminator right after the serial";
        EXPECT_EQ(d[21], '\0') << "the last byte is always a terminator";
    }
}

TEST(Datagram, DownloadedAndSwfReadLayouts)
{
    const std::string downloaded = downloadedDatagram("01_11_022_033_000_356_a.doc");
    ASSERT_EQ(downloaded.size(), 257u);
    EXPECT_EQ(downloaded.substr(0, 2), std::string("\x04\x01", 2));
    EXPECT_EQ(downloaded.substr(2, 28), std::string("01_11_022_033_000_356_a.doc\0", 28));

    const std::string read = swfReadDatagram("SN1", "p.swf");
    ASSERT_EQ(read.size(), 277u);
    EXPECT_EQ(read[0], 20);
    EXPECT_EQ(read.substr(1, 4), std::string("SN1\0", 4));
    // The name starts at byte 22, after the 1-byte type and a 21-byte serial field: 1 + 21 + 255 =
    // 277.
    EXPECT_EQ(read.substr(22, 6), std::string("p.swf\0", 6));

    const std::string longName(300, 'n');
    const std::string cut = downloadedDatagram(longName);
    // A 300-byte name keeps 254 bytes so that the last byte stays a terminator: 2 header bytes +
    // 254 + 1 = 257.
    EXPECT_EQ(cut.substr(2, 254), std::string(254, 'n'));
    EXPECT_EQ(cut[256], '\0');
}

TEST(Datagram, DecodesWhatItBuildsAndRejectsTheRest)
{
    const auto start = decodeDatagram(shortDatagram(DatagramType::Start, "S"));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->type, DatagramType::Start);
    EXPECT_EQ(start->diskSerial, "S");

    const auto read = decodeDatagram(swfReadDatagram("S", "x.swf"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "x.swf");

    EXPECT_EQ(decodeDatagram(downloadedDatagram("f.doc"))->name, "f.doc");
    EXPECT_FALSE(decodeDatagram(""));
    EXPECT_FALSE(decodeDatagram(std::string(22, '\x07')));
    // One extra byte makes an otherwise valid short datagram undecodable, so decoding needs the
    // exact size.
    EXPECT_FALSE(decodeDatagram(shortDatagram(DatagramType::Start, "S") + "x"));
}
