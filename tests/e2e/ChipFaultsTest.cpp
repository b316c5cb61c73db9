// What the programmer makes of a card or a line that misbehaves: busy and failing status,
// wrong check data, corrupted, split and padded replies, a pulled cable. The card's flash shows how far
// programming got.
#include <gtest/gtest.h>

#include "tests/e2e/OperationRun.h"
#include "tools/ExampleImages.h"

namespace {

// One fault scenario: simulator arguments, expected exit code and result message; checkData
// selects verification by check data rather than read-back, and lineTiming runs with the line's
// real timing.
struct FaultCase {
    const char* name;
    QStringList simArgs;
    int exitCode;
    QString message; // the result's message; empty when the run completes
    bool checkData = true;
    bool lineTiming = false;
};

// Each case programs a three-page file onto a card holding the same example with its seed moved by
// 100, so the flash differs from the file until programming succeeds.
void RunFaultCases(const std::vector<FaultCase>& cases) {
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        TExampleSpec firmware = ControllerExample(3);
        firmware.verifyVariant = c.checkData;
        TOperationSetup setup;
        setup.file = BuildExampleImage(firmware);
        TExampleSpec older = firmware;
        older.seed += 100;
        setup.chip = BuildExampleImage(older).bytes;
        setup.simArgs = c.simArgs;
        setup.lineTiming = c.lineTiming;
        const TOperationRun run = RunOperation(setup);

        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
        // A completed run must leave exactly the file's bytes; a failed one must leave the flash
        // different and report completion in no message.
        if (c.message.isEmpty()) {
            EXPECT_EQ(run.Result()[QStringLiteral("message")].toString(), "Programming Complete");
            EXPECT_EQ(run.flash, ImageBytes(setup.file));
        } else {
            EXPECT_EQ(run.Result()[QStringLiteral("message")].toString(), c.message);
            EXPECT_NE(run.flash, ImageBytes(setup.file));
            EXPECT_TRUE(run.Texts(QStringLiteral("message")).filter("Programming Complete").isEmpty());
        }
    }
}

QString Failed(const char* step) {
    // The step names passed in end with a space, so the message reads like " Set baud rate "
    // inside the quotes.
    return QStringLiteral("Operation failed performing \" %1\"").arg(QLatin1String(step));
}

// Silence at each kind of step is the fault matrix's (over the pty) and ReplyLineTest's
// (every kind of reply, in-process on the skipped clock).
TEST(ChipFaults, WrongReplies) {
    // The limits sit between cases: eleven check-data mismatches fail while ten recover, eleven
    // busy answers fail while three recover; the read-back case turns check data off so the
    // corrupted read is what gets compared.
    RunFaultCases({
        {"wrong synchronisation echo", {"--wrong-echo", "sync"}, 1, Failed("Initialisation stage 16 ")},
        {"wrong baud rate echo", {"--wrong-echo", "baud"}, 1, Failed("Set baud rate ")},
        {"erase fails", {"--erase-error"}, 1, Failed("Check chip erased ")},
        {"program error", {"--program-error", "0xC0100"}, 1, Failed("Check program status ")},
        {"eleven check-data mismatches", {"--check-mismatch", "11"}, 1, Failed("Read program checksum ")},
        {"read-back mismatch", {"--corrupt", "read@3"}, 1, Failed("Program read verify "), false},
        {"eleven busy answers", {"--busy", "11"}, 1, Failed("Check program status ")},
        {"busy after the erase is not retried", {"--busy", "1@erase"}, 1, Failed("Check chip erased ")},
    });
}

TEST(ChipFaults, CablePulled) {
    TOperationSetup setup;
    setup.file = BuildExampleImage(ControllerExample(3));
    TExampleSpec older = ControllerExample(3);
    older.seed += 100;
    setup.chip = BuildExampleImage(older).bytes;
    // The cable is pulled at the fourth status; exit code 4 sets this apart from the step
    // failures' 1, and the message only has to be non-empty.
    setup.simArgs = {QStringLiteral("--unplug"), QStringLiteral("status@4")};
    const TOperationRun run = RunOperation(setup);
    EXPECT_EQ(run.exitCode, 4) << run.err.constData();
    EXPECT_FALSE(run.Result()[QStringLiteral("message")].toString().isEmpty());
    EXPECT_NE(run.flash, ImageBytes(setup.file));
}

TEST(ChipFaults, RecoverableTrouble) {
    // Every case here must finish with exit code 0 and the full file on the card; the surplus
    // cases run with line timing, and the split and surplus page cases use read-back verification.
    RunFaultCases({
        {"busy, then ready", {"--busy", "3"}, 0, {}},
        {"ten check-data mismatches", {"--check-mismatch", "10"}, 0, {}},
        {"a page read back in pieces", {"--split", "read@3:4:20"}, 0, {}, false},
        {"the product page in pieces", {"--split", "read:3:30"}, 0, {}},
        {"surplus bytes after a status", {"--surplus", "status@4:0000"}, 0, {}, true, true},
        {"surplus bytes after a page", {"--surplus", "read@3:55"}, 0, {}, false, true},
        {"surplus bytes after the version", {"--surplus", "version:41"}, 0, {}, true, true},
    });
}

} // namespace
