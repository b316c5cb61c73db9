// The simulated base card: its framed answers, and the slave's boot loader behind it.
#include "subsystem/packet.h"
#include "tests/unit/sim/SimSession.h"

#include <gtest/gtest.h>

namespace {

// The code preloaded into the slave's flash, which the ID check after the hand-over must match.
const TIdCode kId = {1, 2, 3, 4, 5, 6, 7};

class BaseCardTest : public ::testing::Test {
protected:
    TSimSession s;

    void Start(const QStringList& extra = {}) {
        s.sim.Preload(FlashWithId(kId));
        ASSERT_TRUE(s.Start(QStringList{QStringLiteral("--mode"), QStringLiteral("basecard"),
                                        QStringLiteral("--no-line-timing"), QStringLiteral("--fast-busy")} +
                                extra,
                            38400));
    }
    // Sends packet type 0x32 with value 1 and payload 14 28, and takes one framed reply, which
    // must start with 0xFE and parse with result 0.
    TCommsPacketRec Interrogate() {
        s.port.Write(BuildPacket(0x32, 1, Hex("14 28")));
        const QByteArray frame = s.ReadReplyFrame();
        TCommsPacketRec reply;
        EXPECT_TRUE(frame.startsWith('\xFE'));
        EXPECT_EQ(ParsePacket(frame, 1, static_cast<uint8_t>(frame.size()), reply), 0)
            << frame.toHex(' ').constData();
        return reply;
    }
    // Packet type 0x32 with value 0 and a payload of 0x13 and the sub-system number; the answer is
    // one bare byte, not a frame.
    QByteArray Prepare(int subSystem) {
        return s.Ask(BuildPacket(0x32, 0, Hex("13") + QByteArray(1, static_cast<char>(subSystem))), 1);
    }
};

TEST_F(BaseCardTest, ListsItsSubSystemsAndHandsOverToTheSlaveLoader) {
    Start({QStringLiteral("--subsystems"), QStringLiteral("2,3,0x1234,3,Loop card")});
    // A boot-mode byte before the slave was prepared is not for the base card.
    s.port.Write(Hex("06"));
    const TCommsPacketRec list = Interrogate();
    EXPECT_EQ(list.PacketType, 0x33);
    EXPECT_EQ(list.Value, 1);
    const QByteArray d = list.Payload;
    ASSERT_GE(d.size(), 27);
    // The list echoes 14 28, then the sub-system fields in command-line order with 0x1234 low byte
    // first, then the name padded with NULs to 20 bytes.
    EXPECT_EQ(d.left(7), Hex("14 28 02 03 34 12 03"));
    EXPECT_EQ(d.mid(7, 20), QByteArray("Loop card").leftJustified(20, '\0'));

    // Once the slave is prepared the boot-mode byte is answered, and what follows reaches the
    // slave's loader.
    EXPECT_EQ(Prepare(3), Hex("06"));
    EXPECT_EQ(s.Ask(Hex("06"), 1), Hex("06"));
    // The slave's loader runs at 38400 already: no synchronisation, straight to the version.
    EXPECT_EQ(s.Ask(Hex("FB"), 8), QByteArray("VER.1.00"));
    s.port.Write(IdCheck(kId));
    // The same status the chip loader gives after a matching ID check.
    EXPECT_EQ(s.Ask(Hex("70"), 2), Hex("80 0C"));
    s.End();
}

TEST_F(BaseCardTest, AnswersC8WithoutAList) {
    Start({QStringLiteral("--subsystems"), QStringLiteral("c8")});
    // With c8 the interrogation gets a packet of type 0xC8 in place of the list.
    EXPECT_EQ(Interrogate().PacketType, 0xC8);
    EXPECT_EQ(Prepare(9), Hex("06")) << "without a list any sub-system number is taken";
}

TEST_F(BaseCardTest, ReportsNoSubSystem) {
    Start({QStringLiteral("--subsystems"), QStringLiteral("none")});
    const TCommsPacketRec list = Interrogate();
    EXPECT_EQ(list.PacketType, 0x33);
    EXPECT_EQ(list.Payload.at(3), 0) << "count";
}

TEST_F(BaseCardTest, RefusesToPrepare) {
    struct TCase {
        QStringList args;
        int subSystem;
        QByteArray answer;
    };
    const TCase cases[] = {
        {{QStringLiteral("--not-commissioned")}, 1, Hex("16")},
        {{QStringLiteral("--subsystems"), QStringLiteral("1,2")}, 3, Hex("15")},
    };
    // A fresh simulator for each case, started without a preload; the refusal is one byte, 0x16
    // when not commissioned and 0x15 for a number missing from the list.
    for (const TCase& c : cases) {
        TSimSession session;
        ASSERT_TRUE(
            session.Start(QStringList{QStringLiteral("--mode"), QStringLiteral("basecard"),
                                      QStringLiteral("--no-line-timing"), QStringLiteral("--fast-busy")} +
                              c.args,
                          38400));
        session.port.Write(BuildPacket(0x32, 0, Hex("13") + QByteArray(1, static_cast<char>(c.subSystem))));
        EXPECT_EQ(session.port.Read(1), c.answer) << c.args.join(' ').toStdString();
        // Not prepared: the boot-mode byte gets no answer, a status read is not passed on either.
        session.port.Write(Hex("06 70"));
        session.port.Write(BuildPacket(0x32, 1, Hex("14 28")));
        // The frame's 0xFE comes first, so neither byte written before the interrogation drew a
        // reply.
        EXPECT_TRUE(session.ReadReplyFrame().startsWith('\xFE'));
        session.End();
    }
}

} // namespace
