// The fixed-frame requests byte for byte, and which replies pass their tests.
#include "subsystem/FixedFrame.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// Spaces are dropped before decoding, so "FD 31" gives two bytes.
QByteArray H(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

QByteArray Sent(const TFixedFrameBuf& tx, int count) {
    return QByteArray(reinterpret_cast<const char*>(tx.data()), count);
}

// Bytes beyond the buffer's size are dropped, and unused bytes stay zero.
TFixedFrameBuf Buf(const QByteArray& bytes) {
    TFixedFrameBuf b{};
    for (int i = 0; i < bytes.size() && i < static_cast<int>(b.size()); ++i)
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(bytes[i]);
    return b;
}

// Uppercase hex with spaces, so that a failed comparison prints readable frames.
QByteArray Hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toUpper();
}

std::array<uint8_t, kFixedBlockData> Data(uint8_t fill) {
    std::array<uint8_t, kFixedBlockData> data{};
    data.fill(fill);
    return data;
}

TEST(FixedFrame, FixedRequests) {
    TFixedFrameBuf tx{};
    EXPECT_EQ(Hex(Sent(tx, BuildFixedDetect(tx))), Hex(H("FD 31 1A 00 2E 00 1C 00 00 00 00 00 0A 22 FD 39")));

    // After the header come the password bytes, each followed by 00, then the fixed tail. The
    // checksum is the XOR of everything from index 2. With the asserted size of 32, the password
    // must have five bytes (10 + 2·5 + 9 + 1 + 2).
    const QByteArray password = Sent(tx, BuildFixedPassword(tx));
    QByteArray expected = H("FD 31 1A 00 11 00 00 00 05 00");
    for (uint8_t b : kFixedFramePassword)
        expected += QByteArray(1, static_cast<char>(b)) + QByteArray(1, '\0');
    expected += H("2E 00 01 00 00 00 00 00 1A");
    uint8_t check = 0;
    for (int i = 2; i < expected.size(); ++i)
        check ^= static_cast<uint8_t>(expected[i]);
    expected += QByteArray(1, static_cast<char>(check)) + H("FD 39");
    EXPECT_EQ(Hex(password), Hex(expected));
    EXPECT_EQ(password.size(), 32);
    // mid(2, 28) covers the body and the checksum, everything between the start and end pairs.
    EXPECT_FALSE(password.mid(2, 28).contains('\xFD'));
}

TEST(FixedFrame, FlashRequests) {
    struct Case {
        int blocks;
        const char* frame;
    } cases[] = {
        {23,
         "FD 31 1A 00 1D 00 02 00 08 00 00 00 00 00 00 00 00 00 00 00 16 08 15 C7 1B 1B 00 00 1A DB FD 39"},
        // 29 blocks make the checksum 0xFD: stuffed, so that the end pair stays the end pair.
        {29, "FD 31 1A 00 1D 00 02 00 08 00 00 00 00 00 00 00 00 00 00 00 32 0A 15 C7 1B 1B 00 00 1A FD 00 "
             "FD 39"},
    };
    // The little-endian field at bytes 20 and 21 is 90 per block. For 23 blocks that is 2070 =
    // 0x0816, sent as 16 08; for 29 blocks it is 2610 = 0x0A32.
    for (const Case& c : cases) {
        TFixedFrameBuf tx{};
        EXPECT_EQ(Hex(Sent(tx, BuildFixedFlash(tx, c.blocks))), Hex(H(c.frame))) << c.blocks;
    }
}

TEST(FixedFrame, BlockRequestsAreStuffedOrRefused) {
    struct Case {
        const char* name;
        int fds; // data bytes made 0xFD, from the start
        uint16_t offset;
        int length; // 0: refused
    } cases[] = {
        {"no FD", 0, 0, 202},
        {"three FD", 3, 180, 205},
        {"53 FD: the frame is full", 53, 360, 255},
        {"54 FD: too long", 54, 360, 0},
        {"all FD", 180, 0, 0},
    };
    // With no 0xFD the frame is 202 bytes: 2 start, 197 body, 1 checksum, 2 end. Each 0xFD data
    // byte adds one stuffed 00, so 3 give 205 and 53 give 255. A 54th would make 256, which the
    // builder refuses by returning 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = Data(0x11);
        for (int i = 0; i < c.fds; ++i)
            data[static_cast<size_t>(i)] = 0xFD;
        TFixedFrameBuf tx{};
        // The buffer is filled with 0x77 first, to show that a refusal leaves it all zero rather
        // than partly written.
        tx.fill(0x77);
        const int n = BuildFixedBlock(tx, data, c.offset);
        ASSERT_EQ(n, c.length);
        if (n == 0) {
            EXPECT_EQ(tx, TFixedFrameBuf{}) << "nothing half-built is left to send";
            continue;
        }
        const QByteArray f = Sent(tx, n);
        EXPECT_EQ(Hex(f.left(16)), Hex(H("FD 31 1A 00 1D 00 00 00 5D 00 00 00") +
                                       QByteArray(1, static_cast<char>(c.offset & 0xFF)) +
                                       QByteArray(1, static_cast<char>(c.offset >> 8)) + H("5A 00")));
        EXPECT_EQ(Hex(f.right(2)), Hex(H("FD 39")));
        // Unstuffed, the frame holds the data as given and a length byte of 196.
        QByteArray plain = f.mid(2, n - 4);
        // Unstuffing turns each FD 00 back into FD. The plain frame then starts with the 14 header
        // bytes, from 1A to 5A 00, before the data.
        plain.replace(QByteArray("\xFD\x00", 2), QByteArray("\xFD"));
        EXPECT_EQ(plain.mid(14, kFixedBlockData),
                  QByteArray(reinterpret_cast<const char*>(data.data()), kFixedBlockData));
        EXPECT_EQ(Hex(plain.mid(14 + kFixedBlockData, 3)), Hex(H("00 00 C4")));
        uint8_t check = 0;
        // The last plain byte must equal the XOR of all bytes before it.
        for (int i = 0; i < plain.size() - 1; ++i)
            check ^= static_cast<uint8_t>(plain[i]);
        EXPECT_EQ(static_cast<uint8_t>(plain.back()), check);
    }
}

TEST(FixedFrame, ABlockChecksumOfFdIsStuffed) {
    // The checksum of 1A 1D 5D 5A C4 and the data; one data byte chosen to make it 0xFD.
    auto data = Data(0x00);
    // With zero data and offset 0, the only non-zero body bytes are 1A 1D 5D 5A C4 and data[0], so
    // their XOR is 0xFD. The frame grows to 203 bytes because the checksum itself is stuffed.
    data[0] = 0x1A ^ 0x1D ^ 0x5D ^ 0x5A ^ 0xC4 ^ 0xFD;
    TFixedFrameBuf tx{};
    const int n = BuildFixedBlock(tx, data, 0);
    ASSERT_EQ(n, 203);
    EXPECT_EQ(Hex(Sent(tx, n).right(4)), Hex(H("FD 00 FD 39")));
}

TEST(FixedFrame, ReplyTests) {
    struct Case {
        const char* name;
        TFixedReply kind;
        const char* reply;
        int prevOffset;
        bool ok;
    } cases[] = {
        {"version", TFixedReply::Version, "FD 31 2E 00 1D 00 03 00 01 00 02 00 03 00 00 00 0E 3E FD 39", 0,
         true},
        {"version, bad checksum", TFixedReply::Version,
         "FD 31 2E 00 1D 00 03 00 01 00 02 00 03 00 00 00 0E 3F FD 39", 0, false},
        {"version, unlisted byte not 0", TFixedReply::Version,
         "FD 31 2E 00 1D 00 03 00 01 00 02 00 03 01 00 00 0E 3F FD 39", 0, false},
        {"password", TFixedReply::Password, "FD 31 2E 00 02 00 01 00 03 00 00 00 0A 24 FD 39", 0, true},
        {"password refused", TFixedReply::Password, "FD 31 2E 00 02 00 00 00 03 00 00 00 0A 25 FD 39", 0,
         false},
        {"first block", TFixedReply::BlockAck, "FD 31 1D 00 01 00 01 00 00 00 00 00 0A 17 FD 39", 0, true},
        {"second block", TFixedReply::BlockAck, "FD 31 1D 00 01 00 01 00 B4 00 00 00 0A A3 FD 39", 180, true},
        {"another block's offset", TFixedReply::BlockAck, "FD 31 1D 00 01 00 01 00 B4 00 00 00 0A A3 FD 39",
         360, false},
        {"leading FF", TFixedReply::BlockAck, "FF FD 31 1D 00 01 00 01 00 00 00 00 00 0A 17 FD 39", 0, true},
        {"leading FF, last byte missing", TFixedReply::BlockAck,
         "FF FD 31 1D 00 01 00 01 00 00 00 00 00 0A 17 FD", 0, false},
        {"two leading FF", TFixedReply::BlockAck, "FF FF FD 31 1D 00 01 00 01 00 00 00 00 00 0A 17 FD 39", 0,
         false},
        {"flash", TFixedReply::Flash, "FD 31 1B 00 07 00 00 00 00 00 08 14 FD 39", 0, true},
        {"flash, wrong end", TFixedReply::Flash, "FD 31 1B 00 07 00 00 00 00 00 08 14 FD 38", 0, false},
    };
    // A reply must have a correct checksum and zeros in the bytes it does not list. A block
    // acknowledgement must also carry prevOffset. One leading FF is skipped but two are not, and a
    // missing or wrong final byte fails the reply.
    for (const Case& c : cases) {
        const QByteArray reply = H(c.reply);
        uint8_t version = 0;
        EXPECT_EQ(FixedReplyOk(c.kind, Buf(reply), static_cast<int>(reply.size()), c.prevOffset, version),
                  c.ok)
            << c.name;
        if (c.kind == TFixedReply::Version && c.ok) {
            EXPECT_EQ(version, 3);
        }
    }
    // These lengths match the reply frames above: 20, 16, 16 and 14 bytes.
    EXPECT_EQ(FixedReplyLength(TFixedReply::Version), 20);
    EXPECT_EQ(FixedReplyLength(TFixedReply::Password), 16);
    EXPECT_EQ(FixedReplyLength(TFixedReply::BlockAck), 16);
    EXPECT_EQ(FixedReplyLength(TFixedReply::Flash), 14);
}

} // namespace
