// The simulated sub-system card in its two protocols.
#include "subsystem/crc.h"
#include "subsystem/packet.h"
#include "tests/unit/sim/SimSession.h"

#include <gtest/gtest.h>

namespace {

// Builds the simulator's sub-system arguments for one protocol; extra is appended after the fixed
// flags, e.g. a DIL switch or password.
QStringList SubSys(const char* protocol, const QStringList& extra = {}) {
    return QStringList{QStringLiteral("--mode"),           QStringLiteral("subsys"),
                       QStringLiteral("--protocol"),       QString::fromLatin1(protocol),
                       QStringLiteral("--no-line-timing"), QStringLiteral("--fast-busy")} +
           extra;
}

// A card whose flash already holds a product block at 0x80040 and an old program.
std::vector<uint8_t> OldCard() {
    // Bytes 0x80000 to 0x81FFF repeat 0xA0 to 0xA6 (i % 7), so 0x80007 is 0xA0 again. The pattern
    // differs from erased 0xFF and from Data, so tests can tell an untouched old program from an
    // erased or rewritten one.
    std::vector<uint8_t> flash(kImageSize, 0xFF);
    for (int i = 0; i < 0x2000; ++i)
        flash[static_cast<size_t>(0x80000 + i)] = static_cast<uint8_t>(0xA0 + i % 7);
    return flash;
}

// Byte i is (13·i + seed) mod 256; seed 1 starts 01 0E 1B. Two seeds give different images of the
// same size, which the CRC mismatch test relies on.
QByteArray Data(int size, int seed) {
    QByteArray data;
    for (int i = 0; i < size; ++i)
        data.append(static_cast<char>((i * 13 + seed) & 0xFF));
    return data;
}

// ---- packet protocol

QByteArray PacketRequest(const QByteArray& payload, uint16_t value = 0x0900) {
    return BuildPacket(0x78, value, payload);
}

// Little-endian, low half first: 150 gives 96 00 00 00.
QByteArray Le32(int value) {
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

class PacketCardTest : public ::testing::Test {
protected:
    TSimSession s;

    // Sends one request and parses everything up to the first 0xFF. Parsing starts at index 1,
    // just after the start marker. Every reply here must parse with result 0 and have type 0x79.
    TCommsPacketRec Ask(const QByteArray& request) {
        s.port.Write(request);
        const QByteArray frame = s.ReadReplyFrame();
        TCommsPacketRec reply;
        EXPECT_EQ(ParsePacket(frame, 1, static_cast<uint8_t>(frame.size()), reply), 0)
            << frame.toHex(' ').constData();
        EXPECT_EQ(reply.PacketType, 0x79);
        return reply;
    }
    QByteArray Block(int offset, const QByteArray& data) {
        // Opcode bytes 02 00 00, then a 32-bit offset and a 16-bit length, both little-endian,
        // then the data.
        return PacketRequest(Hex("02 00 00") + Le32(offset) + Le16(static_cast<int>(data.size())) + data);
    }
    // The CRC runs over the first count bytes of image, seeded with FF FF. After the 32-bit count
    // it is sent high byte first, so the card can check the blocks it holds against it.
    QByteArray Flash(int count, const QByteArray& image) {
        uint8_t low = 0xFF;
        uint8_t high = 0xFF;
        for (char c : image.left(count))
            UpdateTableCrc(static_cast<uint8_t>(c), low, high);
        return PacketRequest(Hex("03 00 00 00") + Le32(count) + QByteArray(1, static_cast<char>(high)) +
                             QByteArray(1, static_cast<char>(low)));
    }
};

// The detect reply echoes the request's first seven payload bytes with the second one turned from
// 00 to 01. The 32 bytes after them come from the preloaded flash at 0x80040. The two blocks, of
// 100 and 50 bytes, are then flashed as one 150-byte program.
TEST_F(PacketCardTest, DetectsWritesBlocksAndFlashesThem) {
    s.sim.Preload(OldCard());
    ASSERT_TRUE(s.Start(SubSys("packet"), 57600));
    const TCommsPacketRec detect = Ask(PacketRequest(Hex("07 00 00 40 00 08 00 20 00")));
    EXPECT_EQ(detect.Value, 0x0900);
    EXPECT_EQ(detect.Payload.left(7), Hex("07 01 00 40 00 08 00"));
    EXPECT_EQ(detect.Payload.mid(7, 32),
              QByteArray(reinterpret_cast<const char*>(OldCard().data()) + 0x80040, 32));

    const QByteArray image = Data(150, 1);
    EXPECT_EQ(Ask(Block(0, image.left(100))).Payload.left(2), Hex("02 01"));
    EXPECT_EQ(Ask(Block(100, image.mid(100))).Payload.left(2), Hex("02 01"));
    EXPECT_EQ(Ask(Flash(150, image)).Payload.left(2), Hex("03 01"));

    const QByteArray flash = s.End();
    EXPECT_EQ(flash.mid(0x80000, 150), image);
    // The rest of the old program's 0x2000 bytes must read as erased 0xFF, not keep their old
    // pattern.
    EXPECT_EQ(flash.mid(0x80000 + 150, 0x2000), QByteArray(0x2000, '\xFF')) << "the old program is gone";
}

// The blocks hold seed-2 data while the flash request's CRC is taken over seed 3, so the card must
// answer 03 00. The preloaded old program must then survive byte for byte.
TEST_F(PacketCardTest, RefusesAFlashWhoseCrcDoesNotMatch) {
    s.sim.Preload(OldCard());
    ASSERT_TRUE(s.Start(SubSys("packet"), 57600));
    const QByteArray image = Data(100, 2);
    Ask(Block(0, image));
    EXPECT_EQ(Ask(Flash(100, Data(100, 3))).Payload.left(2), Hex("03 00"));
    EXPECT_EQ(Ask(Block(0x10000, image)).Payload.left(2), Hex("02 00")) << "outside the program area";
    const QByteArray flash = s.End();
    EXPECT_EQ(flash.mid(0x80000, 0x2000),
              QByteArray(reinterpret_cast<const char*>(OldCard().data()) + 0x80000, 0x2000));
}

TEST_F(PacketCardTest, AnswersOnlyItsDilSwitchWhenTheRequestSaysSo) {
    ASSERT_TRUE(s.Start(SubSys("packet", {QStringLiteral("--dil"), QStringLiteral("5")}), 57600));
    // Sent without reading a reply: a request for switch 3 must go unanswered by a card set to
    // switch 5, or the next Ask would read the wrong frame.
    s.port.Write(PacketRequest(Hex("07 01 00 40 00 08 00 20 00"), 0x0903));
    // The next reply is the one to the request for switch 5, and ignoring the switch works too.
    EXPECT_EQ(Ask(PacketRequest(Hex("07 01 00 40 00 08 00 20 00"), 0x0905)).Value, 0x0905);
    // With the payload's second byte 00 instead of 01, the value's switch number is not checked,
    // so 0x0903 is answered too.
    EXPECT_EQ(Ask(PacketRequest(Hex("07 00 00 40 00 08 00 20 00"), 0x0903)).Value, 0x0903);
}

// ---- fixed-frame protocol

const QByteArray kFixedDetect = Hex("FD 31 1A 00 2E 00 1C 00 00 00 00 00 0A 22 FD 39");

// XOR of bytes first to last inclusive.
uint8_t Xor(const QByteArray& bytes, int first, int last) {
    uint8_t x = 0;
    for (int i = first; i <= last; ++i)
        x ^= static_cast<uint8_t>(bytes[i]);
    return x;
}

// A 32-byte frame with each of the five password bytes at an even offset from 10 to 18, each
// followed by a zero byte. Byte 29 is the XOR of bytes 2 to 28, and FD 39 closes the frame.
QByteArray FixedPassword(const QByteArray& password) {
    QByteArray f(32, '\0');
    f[0] = '\xFD';
    f[1] = '\x31';
    f[2] = '\x1A';
    f[4] = '\x11';
    f[8] = '\x05';
    for (int i = 0; i < 5; ++i)
        f[10 + 2 * i] = password[i];
    f[20] = '\x2E';
    f[22] = '\x01';
    f[28] = '\x1A';
    f[29] = static_cast<char>(Xor(f, 2, 28));
    f[30] = '\xFD';
    f[31] = '\x39';
    return f;
}

// A block request with its FD bytes stuffed; data are the swapped pairs as sent.
QByteArray FixedBlock(int offset, const QByteArray& data) {
    // The checksum is the XOR of the unstuffed body. Every 0xFD in the body, and in the checksum,
    // is followed by a 00 on the wire, so no FD 39 pair can appear before the real end.
    QByteArray body =
        Hex("1A 00 1D 00 00 00 5D 00 00 00") + Le16(offset) + Hex("5A 00") + data + Hex("00 00 C4");
    const uint8_t check = Xor(body, 0, static_cast<int>(body.size()) - 1);
    QByteArray frame = Hex("FD 31");
    for (char c : body) {
        frame.append(c);
        if (c == '\xFD')
            frame.append('\0');
    }
    frame.append(static_cast<char>(check));
    if (check == 0xFD)
        frame.append('\0');
    return frame + Hex("FD 39");
}

QByteArray FixedFlash(int words) {
    QByteArray f(32, '\0');
    f[0] = '\xFD';
    f[1] = '\x31';
    f[2] = '\x1A';
    f[4] = '\x1D';
    f[6] = '\x02';
    f[8] = '\x08';
    // The word count goes little-endian into bytes 20 and 21.
    f.replace(20, 2, Le16(words));
    f.replace(22, 4, Hex("15 C7 1B 1B"));
    f[28] = '\x1A';
    f[29] = static_cast<char>(Xor(f, 2, 28));
    f[30] = '\xFD';
    f[31] = '\x39';
    return f;
}

TEST(FixedFrameCardTest, DetectsTakesThePasswordAndFlashesUnswappedBlocks) {
    TSimSession s;
    ASSERT_TRUE(
        s.Start(SubSys("fixed", {QStringLiteral("--password"), QStringLiteral("0102030405")}), 57600));
    EXPECT_EQ(s.Ask(kFixedDetect, 20), Hex("FD 31 2E 00 1D 00 03 00 01 00 02 00 03 00 00 00 0E 3E FD 39"));

    // Blocks before an accepted password are not taken.
    s.port.Write(FixedBlock(0, QByteArray(180, '\0')));
    // A wrong password gets 00 at byte 6, while the right one gets 01.
    EXPECT_EQ(s.Ask(FixedPassword(Hex("0102030406")), 16),
              Hex("FD 31 2E 00 02 00 00 00 03 00 00 00 0A 25 FD 39"));
    EXPECT_EQ(s.Ask(FixedPassword(Hex("0102030405")), 16),
              Hex("FD 31 2E 00 02 00 01 00 03 00 00 00 0A 24 FD 39"));

    QByteArray data = Data(180, 5);
    data[10] = '\xFD'; // stuffed on the wire
    EXPECT_EQ(s.Ask(FixedBlock(0, data), 16), Hex("FD 31 1D 00 01 00 01 00 00 00 00 00 0A 17 FD 39"));
    // The second block's acknowledgement carries its offset, 180 = B4 00.
    EXPECT_EQ(s.Ask(FixedBlock(180, data), 16), Hex("FD 31 1D 00 01 00 01 00 B4 00 00 00 0A A3 FD 39"));
    EXPECT_EQ(s.Ask(FixedFlash(180), 14), Hex("FD 31 1B 00 07 00 00 00 00 00 08 14 FD 39"));

    const QByteArray flash = s.End();
    QByteArray unswapped = data;
    // Each byte pair of the data is swapped back to get the image the card must have written; the
    // loop stays in range because 180 is even.
    for (int i = 0; i < unswapped.size(); i += 2)
        std::swap(unswapped[i], unswapped[i + 1]);
    EXPECT_EQ(flash.mid(0x80000, 180), unswapped);
    EXPECT_EQ(flash.mid(0x80000 + 180, 180), unswapped);
}

TEST(SubSystemProtocolTest, EachProtocolLeavesTheOtherUnanswered) {
    const QByteArray packetDetect = PacketRequest(Hex("07 00 00 40 00 08 00 20 00"));
    {
        TSimSession s;
        ASSERT_TRUE(s.Start(SubSys("fixed"), 57600));
        s.port.Write(packetDetect);
        // The reply's first two bytes are the fixed frame's start pair, so the packet request
        // before it drew no answer.
        EXPECT_EQ(s.Ask(kFixedDetect, 2), Hex("FD 31"));
    }
    {
        TSimSession s;
        ASSERT_TRUE(s.Start(SubSys("packet"), 57600));
        s.port.Write(kFixedDetect);
        // FE, the start of a packet reply, comes first, so the fixed-frame request drew no answer.
        EXPECT_EQ(s.Ask(packetDetect, 1), Hex("FE"));
    }
    {
        TSimSession s;
        ASSERT_TRUE(s.Start(SubSys("none"), 57600));
        s.port.Write(packetDetect + kFixedDetect);
        // With protocol none, neither request gets any byte within 300 ms.
        EXPECT_EQ(s.port.Read(1, 300), QByteArray());
    }
}

} // namespace
