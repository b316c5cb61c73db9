// Packet framing and both CRCs against known vectors.
#include <gtest/gtest.h>

#include "subsystem/Crc_CCITT.h"
#include "subsystem/crc.h"
#include "subsystem/packet.h"

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so spaces in the vectors are
// harmless.
QByteArray H(const char* hex) { return QByteArray::fromHex(hex); }

TEST(Crc, CheckValues) {
    uint16_t crc = 0;
    for (char c : QByteArray("123456789"))
        UpdateCrc(crc, static_cast<uint8_t>(c));
    EXPECT_EQ(crc, 0x2189);

    uint8_t low = 0, high = 0;
    // Both the one-call form and the stepwise form give the same low and high bytes. This equality
    // holds only when the stepwise form is seeded with FF FF, as the simulator test's Flash does.
    CalcTableCrc("123456789", 9, low, high);
    EXPECT_EQ(low, 0x37);
    EXPECT_EQ(high, 0x4B);

    uint8_t stepLow = 0xFF, stepHigh = 0xFF;
    for (char c : QByteArray("123456789"))
        UpdateTableCrc(static_cast<uint8_t>(c), stepLow, stepHigh);
    EXPECT_EQ(stepLow, low);
    EXPECT_EQ(stepHigh, high);
}

// The frame is FD, the type, the value low byte first (0x0905 is 05 09), the payload, two CRC
// bytes and FE.
TEST(Packet, BuildVectors) {
    struct Case {
        uint8_t type;
        uint16_t value;
        QByteArray payload;
        QByteArray frame;
    } cases[] = {
        {0x78, 0x0905, H("070100400008002000"), H("FD7805090701004000080020 00F7DDFE")},
        {0x32, 0x0010, "abc", H("FD321000616263FA035DFE")},
        {0x32, 0x0000, H("1302"), H("FD3200001302 9135FE")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildPacket(c.type, c.value, c.payload).toHex(' '), c.frame.toHex(' '));
}

TEST(Packet, EscapingAndLimits) {
    const QByteArray empty = BuildPacket(0x10, 0x0000, {});
    // An empty payload gives FD, type, two value bytes, two CRC bytes and FE, plus one byte for
    // each escape.
    EXPECT_EQ(empty.size(), 7 + empty.count('\xFA')); // 7 bytes unless a CRC byte needed escaping

    const QByteArray high(10, '\xFB');
    const QByteArray frame = BuildPacket(0x10, 0x0000, high);
    // Each 0xFB payload byte is sent as FA 01, so ten of them take 20 bytes from index 4.
    EXPECT_EQ(frame.mid(4, 20), QByteArray(10, '\xFA').replace("\xFA", "\xFA\x01"));
    for (int i = 1; i < frame.size() - 1; ++i)
        EXPECT_LT(static_cast<uint8_t>(frame[i]), 0xFD) << i; // no marker inside the frame

    // kMaxPacketPayload bytes are accepted, but one more gives an empty array instead of a frame.
    EXPECT_FALSE(BuildPacket(0x10, 0, QByteArray(kMaxPacketPayload, 0)).isEmpty());
    EXPECT_TRUE(BuildPacket(0x10, 0, QByteArray(kMaxPacketPayload + 1, 0)).isEmpty());
}

TEST(Packet, RoundTripThroughTheReplyParser) {
    QByteArray payload;
    for (int i = 0; i < 100; ++i)
        payload.append(static_cast<char>(0xF0 + i % 16));
    // A value of 0xFAFF and payload bytes F0 to FF make many bytes need escaping. The markers are
    // swapped to FE and FF to form a reply. The parsed payload is 102 bytes because it keeps the
    // two CRC bytes, as "0201A9A4" does below.
    QByteArray frame = BuildPacket(0x79, 0xFAFF, payload);
    frame[0] = '\xFE';
    frame[frame.size() - 1] = '\xFF';
    TCommsPacketRec rec;
    ASSERT_EQ(ParsePacket(frame, 1, static_cast<uint8_t>(frame.size()), rec), 0);
    EXPECT_EQ(rec.PacketType, 0x79);
    EXPECT_EQ(rec.Value, 0xFAFF);
    EXPECT_EQ(rec.Payload.left(100), payload);
    EXPECT_EQ(rec.Payload.size(), 102);
}

TEST(Packet, ParseCases) {
    struct Case {
        const char* name;
        QByteArray data;
        uint8_t start, end;
        uint8_t result;
        bool filled;
    } cases[] = {
        {"valid reply", H("FE79050902 01A9A4FF"), 1, 9, 0, true},
        {"leading noise", H("0000FE7905090201A9A4FF"), 3, 11, 0, true},
        {"five bytes: CRC only payload", BuildPacket(0x79, 1, {}).replace(0, 1, "\xFE").chopped(1) + "\xFF", 1, 0, 0, true},
        {"no start marker", H("79050902 01A9A4FF"), 0, 8, 1, false},
        {"end before start", H("FE79050902 01A9A4FF"), 5, 3, 1, false},
        {"end past the buffer", H("FE790509"), 1, 200, 1, false},
        {"four bytes", H("FE79050902FF"), 1, 6, 1, false},
        {"two escapes in a row", H("FE7905FAFA0201A9A4FF"), 1, 10, 1, false},
        {"CRC mismatch", H("FE7905090201A9A5FF"), 1, 9, 1, true},
    };
    // Result 0 means parsed and 1 means refused. PacketType is set to 0x55 first to show whether
    // the parser wrote into rec; a CRC mismatch still fills it. An end of 0 stands for the whole
    // data size.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.end == 0)
            c.end = static_cast<uint8_t>(c.data.size());
        TCommsPacketRec rec;
        rec.PacketType = 0x55;
        EXPECT_EQ(ParsePacket(c.data, c.start, c.end, rec), c.result);
        EXPECT_EQ(rec.PacketType != 0x55, c.filled);
    }

    TCommsPacketRec rec;
    ASSERT_EQ(ParsePacket(H("FE79050902 01A9A4FF"), 1, 9, rec), 0);
    EXPECT_EQ(rec.Value, 0x0905);
    EXPECT_EQ(rec.Payload, H("0201A9A4"));
}

TEST(Packet, EscapedZeroAndEscapeBeforeTheEndMarker) {
    // FA 06 decodes to 0x00; find a frame whose body holds a 0x00 and re-escape it that way.
    QByteArray frame = BuildPacket(0x79, 0x0000, H("01"));
    frame[0] = '\xFE';
    frame[frame.size() - 1] = '\xFF';
    // The value 0x0000 puts two 00 bytes in the frame, and each is replaced by FA 06.
    frame.replace(QByteArray("\x00", 1), QByteArray("\xFA\x06"));
    TCommsPacketRec rec;
    EXPECT_EQ(ParsePacket(frame, 1, static_cast<uint8_t>(frame.size()), rec), 0);
    EXPECT_EQ(rec.Value, 0);

    // A trailing escape yields nothing: the frame still parses to its five bytes.
    QByteArray trailing = frame;
    trailing.insert(trailing.size() - 1, '\xFA');
    EXPECT_EQ(ParsePacket(trailing, 1, static_cast<uint8_t>(trailing.size()), rec), 0);
}

} // namespace
