// Programming a controller card through the panel's base card: the interrogation, the
// sub-system choice, the base card's refusals, and what ends up in the slave's flash.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "subsystem/packet.h"
#include "tests/e2e/OperationRun.h"
#include "tools/ExampleImages.h"

namespace {

// A two-page controller file whose program mode and product code vary per case; the product code
// is 11 unless given.
TExampleSpec BaseCardSpec(uint8_t programMode, uint8_t productCode = 11) {
    TExampleSpec firmware = ControllerExample(2);
    firmware.programMode = programMode;
    firmware.productCode = productCode;
    return firmware;
}

// The card starts with an older build of the same firmware, so an unchanged card can be told from
// a programmed one; the case's simulator arguments follow the base card mode.
TOperationSetup BaseCardSetup(const TExampleSpec& firmware, QStringList simArgs) {
    TOperationSetup setup;
    setup.file = BuildExampleImage(firmware);
    setup.chip = OlderBuildOf(firmware);
    setup.simArgs = QStringList{QStringLiteral("--mode"), QStringLiteral("basecard")} + simArgs;
    return setup;
}

// The prepare request for sub-system number, as the line log shows it.
QString PrepareRequest(uint8_t number) {
    // Type 0x32, value 0 and a payload of 0x13 and the sub-system number; upper-case hex with
    // spaces matches how the line log writes bytes.
    const QByteArray frame = BuildPacket(0x32, 0, QByteArray::fromHex("13") + QByteArray(1, char(number)));
    return QString::fromLatin1(frame.toHex(' ').toUpper());
}

// Captions of every event that carries one, whatever its type, in the order they came.
QStringList Captions(const TOperationRun& run) {
    QStringList captions;
    for (const QJsonObject& e : run.events)
        if (e.contains(QStringLiteral("caption")))
            captions << e[QStringLiteral("caption")].toString();
    return captions;
}

TEST(BaseCardCli, ProgramsTheChosenSubSystem) {
    struct Case {
        const char* name;
        uint8_t programMode;
        uint8_t productCode;
        QStringList simArgs;
        QStringList cliArgs;
        uint8_t selected;
        QStringList captions; // instructions and choices, in order
    };
    // With the list "4,3,1052,0,XYZ" the prepare request carries the chosen entry plus three:
    // entry 2 gives 5 here, entry 3 gives 6 in the next test.
    const Case cases[] = {
        {"one sub-system, device set by the operator", 1, 11, {}, {}, 1,
         {"Sub-System Selection", "Set Program Mode", "Set RUN Mode"}},
        {"one sub-system, the base card sets it", 2, 11, {}, {}, 1, {"Sub-System Selection"}},
        {"three, the second chosen", 2, 11, {"--subsystems", "4,3,1052,0,XYZ"}, {"--subsystem", "2"}, 5,
         {"Sub-System Selection"}},
        {"slave programming switched on and off", 1, 11, {"--subsystems", "1,1,1052,3,SLAVE"}, {}, 1,
         {"Enable Slave Programming", "Sub-System Selection", "Disable Slave Programming"}},
        {"base card moves on without a list", 2, 70, {"--subsystems", "c8"}, {}, 2, {}},
        {"the list arrives in pieces", 2, 11, {"--split", "interrogate:3:20"}, {}, 1, {"Sub-System Selection"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh simulator and run; SCOPED_TRACE names the case in every failure
        // inside the loop.
        TOperationSetup setup = BaseCardSetup(BaseCardSpec(c.programMode, c.productCode), c.simArgs);
        setup.cliArgs = c.cliArgs;
        const TOperationRun run = RunOperation(setup);

        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(run.flash, ImageBytes(setup.file));
        // Only the first 2000 characters of the log are printed when the prepare request is
        // missing.
        EXPECT_TRUE(run.log.contains(PrepareRequest(c.selected))) << qPrintable(run.log.left(2000));
        // Comparing whole lists checks the order too, and that no other caption appeared; an empty
        // list means no captioned event at all.
        EXPECT_EQ(Captions(run), c.captions);
        // The slave is reached through the base card: no synchronisation bytes, no speed change.
        EXPECT_FALSE(run.log.contains(QStringLiteral("rx 9600")));
    }
}

TEST(BaseCardCli, SubSystemEntriesOfferedForAChoice) {
    TOperationSetup setup = BaseCardSetup(BaseCardSpec(2), {"--subsystems", "4,3,1052,0,XYZ"});
    setup.cliArgs = {QStringLiteral("--subsystem"), QStringLiteral("3")};
    const TOperationRun run = RunOperation(setup);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Only the selection question is checked; any other question is passed over.
    for (const QJsonObject& q : run.OfType(QStringLiteral("question"))) {
        if (q[QStringLiteral("caption")].toString() != "Sub-System Selection")
            continue;
        EXPECT_EQ(q[QStringLiteral("text")].toString(), "Select the required sub-system to FLASH program");
        // The three entries all carry the list's name, numbered from 1, and the answer is the
        // third.
        EXPECT_EQ(q[QStringLiteral("entries")].toArray(), (QJsonArray{"XYZ 1", "XYZ 2", "XYZ 3"}));
        EXPECT_EQ(q[QStringLiteral("answer")].toString(), "XYZ 3");
    }
    EXPECT_TRUE(run.log.contains(PrepareRequest(6)));
}

TEST(BaseCardCli, RefusalsLeaveTheSlaveAsItWas) {
    struct Case {
        const char* name;
        QStringList simArgs;
        QStringList cliArgs;
        QString message;
    };
    const Case cases[] = {
        {"no sub-system", {"--subsystems", "none"}, {}, "Operation Aborted, Sub-System Not Found"},
        {"not in commission mode", {"--not-commissioned"}, {}, "Panel must be in commission mode to flash sub-systems"},
        {"no such entry", {"--subsystems", "1,2"}, {"--subsystem", "3"}, "Operation Aborted By User"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOperationSetup setup = BaseCardSetup(BaseCardSpec(2), c.simArgs);
        setup.cliArgs = c.cliArgs;
        const TOperationRun run = RunOperation(setup);

        // Every refusal here ends with exit code 3 and its own message, whether the base card
        // refused or the chosen entry does not exist.
        EXPECT_EQ(run.exitCode, 3) << run.err.constData();
        EXPECT_EQ(run.Result()[QStringLiteral("message")].toString(), c.message);
        const std::vector<uint8_t>& chip = *setup.chip;
        // The whole image is compared, so the slave must still hold the older build byte for byte.
        EXPECT_EQ(run.flash, QByteArray(reinterpret_cast<const char*>(chip.data()), kImageSize));
    }
}

} // namespace
