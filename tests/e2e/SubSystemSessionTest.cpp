// The sub-system engine inside one running programmer, as the window has it: several sessions
// in a row against simulated cards over a pseudo-terminal, and the DIL switch settings.
#include "bootloader/BootLoader.h"
#include "comms/SerialPortBackend.h"
#include "comms/SerialUsbComms.h"
#include "image/ProgramFile.h"
#include "operator/LoadReport.h"
#include "subsystem/Vestrin.h"
#include "subsystem/packet.h"
#include "tests/support/ScriptedOperatorUi.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempFiles.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int kStart = 0x80000;
constexpr int kLast = 0x81F3F; // 7,999 bytes: 80 packet blocks, 45 fixed-frame blocks

class SubSystemSession : public ::testing::Test {
protected:
    TScriptedOperatorUi ui;
    TProgramFile file;
    TSerialPortBackend serialPort;
    TSerialUsbComms comms{&serialPort, nullptr};
    // Members are constructed in declaration order, so boot comes after file, comms and ui because
    // it is built from them, and comms comes after serialPort because it takes its address; moving
    // boot or comms higher would give them objects that are not yet constructed.
    TBootLoader boot{file, comms, ui, ui};
    TTempFiles files;
    TExampleSpec firmware;

    void SetUp() override {
        firmware = SubSystemExample(kLast);
        firmware.seed = 9;
        // The firmware is built, written as Intel HEX to a temporary file and loaded as the window
        // would load it, with its load messages handed to the scripted operator; the assertions
        // stop each test here unless the file loaded cleanly as a sub-system image.
        TellLoadMessages(file.OpenProgramFile(files.Write(QStringLiteral("subsystem.hex"),
                                                          WriteIntelHex(BuildExampleImage(firmware))))
                             .messages,
                         ui);
        ASSERT_TRUE(file.LoadedCleanly());
        ASSERT_EQ(file.image.layout, mlSubSystem);
    }

    // One Program command against a fresh card speaking protocol; the card's flash afterwards.
    QByteArray Program(TSimProcess& sim, const QStringList& simArgs,
                       std::optional<TOperationOutcome>& outcome) {
        // The card starts with an older build, so a flash equal to FileBytes() afterwards shows
        // that this session programmed it.
        sim.Preload(OlderBuildOf(firmware));
        // If the simulator does not start, an empty array comes back and outcome stays unset,
        // which the callers' ASSERT on outcome reports.
        if (!sim.Start(QStringList{QStringLiteral("--mode"), QStringLiteral("subsys"),
                                   QStringLiteral("--no-line-timing"), QStringLiteral("--fast-busy")} +
                       simArgs))
            return {};
        TOperationRequest request;
        request.link.port.devicePath = sim.SlavePath();
        request.link.ignoreUsbPorts = true;
        // The fixture's operator lives across sessions, so its events are cleared here and
        // Progress() sees only this session.
        ui.events.clear();
        QEventLoop loop;
        const QMetaObject::Connection ended =
            QObject::connect(&boot, &TBootLoader::OperationEnded, [&](TOperationOutcome how) {
                outcome = how;
                loop.quit();
            });
        // Bounds the wait at 60 seconds; if the timer ends the loop first, outcome stays unset.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        boot.ProgramCommand(request);
        // ProgramCommand may end the operation before returning; a quit() issued before exec()
        // would not stop a later exec(), so the loop only runs while no outcome has arrived.
        if (!outcome)
            loop.exec();
        // The lambda holds references to this call's loop and to outcome, so it must not answer
        // the OperationEnded of a later session.
        QObject::disconnect(ended);
        sim.WaitForExit(20000);
        return sim.Flash();
    }

    QByteArray FileBytes() const {
        return QByteArray(reinterpret_cast<const char*>(file.image.bytes.data()), kImageSize);
    }

    // The progress bar as the operator saw it: (position, maximum) pairs.
    std::vector<std::pair<int, int>> Progress() const {
        std::vector<std::pair<int, int>> seen;
        for (const QString& e : ui.Events(QStringLiteral("progress:"))) {
            // Each event reads "progress:P/M"; mid(9) drops the prefix, so "progress:12/80" gives
            // (12, 80).
            const QStringList pm = e.mid(9).split(QLatin1Char('/'));
            seen.emplace_back(pm[0].toInt(), pm[1].toInt());
        }
        return seen;
    }
};

TEST_F(SubSystemSession, AfterAFixedFrameCardTheProgressKeepsItsBlockSizeButNeverPassesItsMaximum) {
    const int byteCount = kLast - kStart + 1;
    struct Case {
        const char* protocol;
        int maximum;
        int blocksSent;
    } cases[] = {
        // The first session counts in packet blocks, the card answers the fixed-frame protocol.
        {"fixed", (byteCount + 99) / 100, (byteCount + 179) / 180},
        // The next one counts in fixed-frame blocks, the card answers the packet protocol.
        {"packet", (byteCount + 179) / 180, (byteCount + 99) / 100},
    };
    // Both sessions run on the same fixture engine, so the second starts after the first has left
    // its block size behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        TSimProcess sim;
        std::optional<TOperationOutcome> outcome;
        const QByteArray flash =
            Program(sim, {QStringLiteral("--protocol"), QString::fromLatin1(c.protocol)}, outcome);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(*outcome, TOperationOutcome::Completed);
        EXPECT_TRUE(flash == FileBytes());
        EXPECT_EQ(ui.Texts().last(), "Programming Complete");

        const auto progress = Progress();
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front(), std::make_pair(0, c.maximum));
        int steps = 0;
        for (const auto& [position, maximum] : progress) {
            EXPECT_EQ(maximum, c.maximum);
            EXPECT_LE(position, maximum);
            steps += position > 0;
        }
        // With kStart and kLast as set, the first case has maximum 80 and 45 blocks sent, so 45
        // non-zero positions; the second has maximum 45 and 80 blocks sent, so the count still
        // stops at min(80, 45) = 45.
        EXPECT_EQ(steps, std::min(c.blocksSent, c.maximum));
    }
}

TEST_F(SubSystemSession, TheDilSwitchGoesIntoEveryPacketRequest) {
    TVestrin vestrin(comms, file.image, ui, boot);
    vestrin.SetDilSwitch(5, false);
    // The session and its switch setting must be attached before Program starts, so that its
    // requests carry them.
    boot.AttachSubSystemSession(&vestrin);
    TSimProcess sim;
    std::optional<TOperationOutcome> outcome;
    const QByteArray flash = Program(sim,
                                     {QStringLiteral("--protocol"), QStringLiteral("packet"),
                                      QStringLiteral("--dil"), QStringLiteral("5")},
                                     outcome);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, TOperationOutcome::Completed);
    EXPECT_TRUE(flash == FileBytes());
    // Address 0x0905, DIL byte 1: the card with switch 5 answers, and only it would.
    EXPECT_TRUE(
        ReceivedBytes(sim.Log()).startsWith(QByteArray::fromHex("FD7805090701004000080020 00F7DDFE")));
    // 80 is the packet block count for this image, (byteCount + 99) / 100 as in the test above.
    EXPECT_EQ(ReceivedBytes(sim.Log()).count(QByteArray::fromHex("FD7805090201")), 80) << "every block";
}

TEST_F(SubSystemSession, AReadShowsThePacketCardAndWritesNothing) {
    for (const char* protocol : {"packet", "fixed"}) {
        SCOPED_TRACE(protocol);
        TSimProcess sim;
        const std::vector<uint8_t> card = OlderBuildOf(firmware);
        sim.Preload(card);
        ASSERT_TRUE(
            sim.Start({QStringLiteral("--mode"), QStringLiteral("subsys"), QStringLiteral("--protocol"),
                       QString::fromLatin1(protocol), QStringLiteral("--no-line-timing")}));
        TOperationRequest request;
        request.link.port.devicePath = sim.SlavePath();
        request.link.ignoreUsbPorts = true;
        // The operator lives across both protocols, so only the change in chipInfoShown counts for
        // this read.
        const int chipInfoBefore = ui.chipInfoShown;
        std::optional<TOperationOutcome> outcome;
        QEventLoop loop;
        const QMetaObject::Connection ended =
            QObject::connect(&boot, &TBootLoader::OperationEnded, [&](TOperationOutcome how) {
                outcome = how;
                loop.quit();
            });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        boot.ReadChipCommand(request);
        if (!outcome)
            loop.exec();
        QObject::disconnect(ended);
        sim.WaitForExit(20000);

        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(*outcome, TOperationOutcome::Completed);
        EXPECT_EQ(ui.Texts().last(), "Chip Read Complete");
        const bool packet = QByteArray(protocol) == "packet";
        // Only the packet card shows chip information; the fixed-frame card shows just a status
        // line with its version.
        EXPECT_EQ(ui.chipInfoShown - chipInfoBefore, packet ? 1 : 0);
        if (packet) {
            EXPECT_EQ(ui.lastChipInfo.pcbNo, 1099);
        } else {
            EXPECT_TRUE(ui.events.contains(QStringLiteral("status:Read Version = 3")));
        }
        // The flash still equals the preloaded build, so a read leaves the card unchanged.
        EXPECT_TRUE(sim.Flash() == QByteArray(reinterpret_cast<const char*>(card.data()), kImageSize));
        EXPECT_FALSE(ReceivedBytes(sim.Log()).contains(QByteArray::fromHex("FD311A001100"))) << "no password";
    }
}

} // namespace
