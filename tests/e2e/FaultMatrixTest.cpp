// The fault matrix: flashprog-cli against flashsim on every route (direct, through the base
// card, sub-system packet and fixed-frame protocols) with the line misbehaving at each kind of
// reply: silence (once per route, the shortest wait: the other silences run in-process on the
// skipped clock, in ReplyLineTest), a corrupted byte, stray bytes before the reply, every reply split at every
// position, surplus bytes after every reply, and the cable pulled while pages are written.
// Every run must end in the program's own message with its exit code, the port closed by the
// program, and the card untouched when the fault came before anything was erased or flashed.
#include "tests/e2e/OperationRun.h"
#include "tools/ExampleImages.h"

#include <gtest/gtest.h>

namespace {

enum class TRoute { Direct, BaseCard, Packet, Fixed };

// The card's flash afterwards: as it was (the fault came before the erase, or before a
// sub-system card was told to flash), the file's program, or partly written.
enum class TCardAfter { Kept, Programmed, Partly };

struct TMatrixRow {
    const char* name; // route_fault_kind, the test's name
    TRoute route;
    QStringList simArgs;
    int exitCode;
    QString message; // how the result's message begins; kLinkLost: the port's own reason
    TCardAfter card;
};

const QString kDone = QStringLiteral("Programming Complete");
const QString kNoResponse = QStringLiteral("No response");
const QString kLinkLost = QStringLiteral("(the port, then: the line hung up)");

QString Failed(const char* step) {
    return QStringLiteral("Operation failed performing \" %1\"").arg(QLatin1String(step));
}

QStringList Args(std::initializer_list<const char*> args) {
    QStringList list;
    for (const char* a : args)
        list << QString::fromLatin1(a);
    return list;
}

// clang-format off
const std::vector<TMatrixRow> kMatrix = {
    // Direct: the boot loader's raw replies.
    {"direct_silence_sync", TRoute::Direct, Args({"--silent-from", "sync"}), 4, kNoResponse, TCardAfter::Kept},
    {"direct_corrupt_sync", TRoute::Direct, Args({"--corrupt", "sync"}), 1, Failed("Initialisation stage 16 "), TCardAfter::Kept},
    {"direct_corrupt_baud", TRoute::Direct, Args({"--corrupt", "baud"}), 1, Failed("Set baud rate "), TCardAfter::Kept},
    {"direct_corrupt_version", TRoute::Direct, Args({"--corrupt", "version"}), 0, kDone, TCardAfter::Programmed},
    {"direct_corrupt_status", TRoute::Direct, Args({"--corrupt", "status"}), 1, Failed("ID code check status "), TCardAfter::Kept},
    {"direct_corrupt_read", TRoute::Direct, Args({"--corrupt", "read:11"}), 3, "Hex file and connected product are incompatible", TCardAfter::Kept},
    {"direct_corrupt_check", TRoute::Direct, Args({"--corrupt", "check@*"}), 1, Failed("Read program checksum "), TCardAfter::Partly},
    {"direct_stray_sync", TRoute::Direct, Args({"--stray", "sync"}), 1, Failed("Initialisation stage 16 "), TCardAfter::Kept},
    {"direct_stray_baud", TRoute::Direct, Args({"--stray", "baud"}), 1, Failed("Set baud rate "), TCardAfter::Kept},
    {"direct_stray_version", TRoute::Direct, Args({"--stray", "version"}), 0, kDone, TCardAfter::Programmed},
    {"direct_stray_status", TRoute::Direct, Args({"--stray", "status"}), 1, Failed("ID code check status "), TCardAfter::Kept},
    {"direct_stray_read", TRoute::Direct, Args({"--stray", "read"}), 3, "Hex file and connected product are incompatible", TCardAfter::Kept},
    {"direct_stray_check", TRoute::Direct, Args({"--stray", "check@*"}), 1, Failed("Read program checksum "), TCardAfter::Partly},
    {"direct_split_every_reply", TRoute::Direct, Args({"--split", "any@*:256:2"}), 0, kDone, TCardAfter::Programmed},
    {"direct_surplus_every_reply", TRoute::Direct, Args({"--surplus", "any@*:00FF"}), 0, kDone, TCardAfter::Programmed},
    {"direct_unplug_mid_page", TRoute::Direct, Args({"--unplug", "status@3"}), 4, kLinkLost, TCardAfter::Partly},

    // Through the base card: framed interrogation, raw prepare and boot-mode answers, then the
    // slave's boot loader.
    {"basecard_silence_interrogate", TRoute::BaseCard, Args({"--silent-from", "interrogate"}), 4, kNoResponse, TCardAfter::Kept},
    {"basecard_corrupt_interrogate", TRoute::BaseCard, Args({"--corrupt", "interrogate"}), 1, Failed("Interrogating base card "), TCardAfter::Kept},
    {"basecard_corrupt_prepare", TRoute::BaseCard, Args({"--corrupt", "prepare"}), 1, Failed("Initialising via basecard"), TCardAfter::Kept},
    {"basecard_corrupt_boot", TRoute::BaseCard, Args({"--corrupt", "boot"}), 1, Failed("Set peripheral boot mode "), TCardAfter::Kept},
    {"basecard_corrupt_status", TRoute::BaseCard, Args({"--corrupt", "status"}), 1, Failed("ID code check status "), TCardAfter::Kept},
    {"basecard_corrupt_read", TRoute::BaseCard, Args({"--corrupt", "read:11"}), 3, "Hex file and connected product are incompatible", TCardAfter::Kept},
    {"basecard_corrupt_check", TRoute::BaseCard, Args({"--corrupt", "check@*"}), 1, Failed("Read program checksum "), TCardAfter::Partly},
    {"basecard_stray_interrogate", TRoute::BaseCard, Args({"--stray", "interrogate:0055"}), 0, kDone, TCardAfter::Programmed},
    {"basecard_stray_prepare", TRoute::BaseCard, Args({"--stray", "prepare"}), 1, Failed("Initialising via basecard"), TCardAfter::Kept},
    {"basecard_stray_boot", TRoute::BaseCard, Args({"--stray", "boot"}), 1, Failed("Set peripheral boot mode "), TCardAfter::Kept},
    {"basecard_stray_status", TRoute::BaseCard, Args({"--stray", "status"}), 1, Failed("ID code check status "), TCardAfter::Kept},
    {"basecard_split_every_reply", TRoute::BaseCard, Args({"--split", "any@*:256:2"}), 0, kDone, TCardAfter::Programmed},
    // The prepare request follows the base card's list at once, with no pause that would drop
    // late bytes: surplus after the list may become its answer (ReplyLineTest shows both ways).
    {"basecard_surplus_every_reply_but_the_list", TRoute::BaseCard,
     Args({"--surplus", "prepare:00FF", "--surplus", "boot:00FF", "--surplus", "version:00FF", "--surplus", "status@*:00FF",
           "--surplus", "read@*:00FF", "--surplus", "check@*:00FF"}),
     0, kDone, TCardAfter::Programmed},
    {"basecard_unplug_mid_page", TRoute::BaseCard, Args({"--unplug", "status@3"}), 4, kLinkLost, TCardAfter::Partly},

    // Sub-system card, packet protocol. The card takes the blocks into a copy and rewrites its
    // program only when told to flash: it answers that request after it has done so.
    {"packet_silence_detect", TRoute::Packet, Args({"--silent-from", "detect"}), 4, kNoResponse, TCardAfter::Kept},
    {"packet_corrupt_detect", TRoute::Packet, Args({"--corrupt", "detect"}), 1, "Detect Protocol failed: the reply frame is corrupt", TCardAfter::Kept},
    {"packet_corrupt_block", TRoute::Packet, Args({"--corrupt", "block@3"}), 1, "Send Firmware failed: the reply frame is corrupt", TCardAfter::Kept},
    {"packet_corrupt_flash", TRoute::Packet, Args({"--corrupt", "flash"}), 1, "FLASH Firmware failed: the reply frame is corrupt", TCardAfter::Programmed},
    {"packet_stray_detect", TRoute::Packet, Args({"--stray", "detect:00FF55"}), 0, kDone, TCardAfter::Programmed},
    {"packet_stray_block", TRoute::Packet, Args({"--stray", "block@*:00FF55"}), 0, kDone, TCardAfter::Programmed},
    {"packet_stray_flash", TRoute::Packet, Args({"--stray", "flash:00FF55"}), 0, kDone, TCardAfter::Programmed},
    {"packet_split_every_reply", TRoute::Packet, Args({"--split", "any@*:256:2"}), 0, kDone, TCardAfter::Programmed},
    {"packet_surplus_every_reply", TRoute::Packet, Args({"--surplus", "any@*:00FF"}), 0, kDone, TCardAfter::Programmed},
    {"packet_unplug_mid_image", TRoute::Packet, Args({"--unplug", "block@3"}), 4, kLinkLost, TCardAfter::Kept},

    // Sub-system card, fixed-frame protocol: the packet detection goes unanswered first.
    {"fixed_silence_password", TRoute::Fixed, Args({"--silent-from", "password"}), 4, kNoResponse, TCardAfter::Kept},
    {"fixed_corrupt_detect", TRoute::Fixed, Args({"--corrupt", "detect"}), 1, "Detect Protocol failed: the card's version reply is not valid", TCardAfter::Kept},
    {"fixed_corrupt_password", TRoute::Fixed, Args({"--corrupt", "password"}), 1, "Send Password failed: the card did not accept the password", TCardAfter::Kept},
    {"fixed_corrupt_block", TRoute::Fixed, Args({"--corrupt", "block@3"}), 1, "Send Firmware failed: the card did not acknowledge the block at offset 360", TCardAfter::Kept},
    {"fixed_corrupt_flash", TRoute::Fixed, Args({"--corrupt", "flash"}), 1, "FLASH Firmware failed: the card did not confirm the flash", TCardAfter::Programmed},
    {"fixed_stray_detect", TRoute::Fixed, Args({"--stray", "detect"}), 0, kDone, TCardAfter::Programmed},
    {"fixed_stray_password", TRoute::Fixed, Args({"--stray", "password:55"}), 1, "Send Password failed: the card did not accept the password", TCardAfter::Kept},
    {"fixed_split_every_reply", TRoute::Fixed, Args({"--split", "any@*:256:2"}), 0, kDone, TCardAfter::Programmed},
    {"fixed_surplus_every_reply", TRoute::Fixed, Args({"--surplus", "any@*:00FF"}), 0, kDone, TCardAfter::Programmed},
    {"fixed_unplug_mid_image", TRoute::Fixed, Args({"--unplug", "block@3"}), 4, kLinkLost, TCardAfter::Kept},
};
// clang-format on

ProgramImage ControllerImage(uint8_t programMode) {
    TExampleSpec f = ControllerExample(32); // many turns from a reply straight to the next command
    f.programMode = programMode;
    f.verifyVariant = true;
    return BuildExampleImage(f);
}

// A sub-system program from 0x80000 over 0x1235 bytes: 47 packet blocks, 26 fixed-frame ones.
TExampleSpec SubSystemFirmware(uint32_t seed) {
    TExampleSpec f = SubSystemExample(0x81234);
    f.seed = seed;
    return f;
}

TOperationSetup RouteSetup(TRoute route) {
    TOperationSetup setup;
    if (route == TRoute::Packet || route == TRoute::Fixed) {
        setup.file = BuildExampleImage(SubSystemFirmware(4));
        setup.chip = BuildExampleImage(SubSystemFirmware(104)).bytes;
        setup.simArgs =
            Args({"--mode", "subsys", "--protocol", route == TRoute::Packet ? "packet" : "fixed"});
        return setup;
    }
    const uint8_t programMode = route == TRoute::BaseCard ? 2 : 0;
    setup.file = ControllerImage(programMode);
    TExampleSpec older = ControllerExample(2);
    older.programMode = programMode;
    older.seed = 99;
    setup.chip = BuildExampleImage(older).bytes;
    if (route == TRoute::BaseCard)
        setup.simArgs = Args({"--mode", "basecard"});
    return setup;
}

void PrintTo(const TMatrixRow& row, std::ostream* os) {
    *os << row.name;
}

class FaultMatrix : public ::testing::TestWithParam<TMatrixRow> {};

TEST_P(FaultMatrix, EndsWithItsOwnMessage) {
    const TMatrixRow& row = GetParam();
    TOperationSetup setup = RouteSetup(row.route);
    setup.simArgs += row.simArgs;
    const TOperationRun run = RunOperation(setup);

    const std::string message = run.Result()[QStringLiteral("message")].toString().toStdString();
    const std::string story = run.err.toStdString() + "\n" + run.log.right(1500).toStdString();
    EXPECT_EQ(run.exitCode, row.exitCode) << story;
    if (row.message == kLinkLost) {
        EXPECT_NE(message.find(": the line hung up"), std::string::npos) << message;
    } else {
        // The sub-system engine adds the reply it refused to its message.
        EXPECT_EQ(message.substr(0, static_cast<size_t>(row.message.size())), row.message.toStdString())
            << story;
    }
    // The program closed the port itself (the simulator pulls it only when it unplugs).
    if (row.message != kLinkLost) {
        EXPECT_TRUE(run.log.contains(QStringLiteral("the program closed the port"))) << story;
    }
    const QByteArray before(reinterpret_cast<const char*>(setup.chip->data()),
                            static_cast<qsizetype>(setup.chip->size()));
    const QByteArray image = ImageBytes(setup.file);
    switch (row.card) {
    case TCardAfter::Kept:
        EXPECT_TRUE(run.flash == before) << "the card was changed";
        break;
    case TCardAfter::Programmed:
        EXPECT_TRUE(run.flash == image) << "the card does not hold the file's program";
        break;
    case TCardAfter::Partly:
        EXPECT_TRUE(run.flash != before && run.flash != image);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, FaultMatrix, ::testing::ValuesIn(kMatrix),
                         [](const ::testing::TestParamInfo<TMatrixRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
