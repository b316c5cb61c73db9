// flashprog-cli with a sub-system image against the simulated sub-system card over a
// pseudo-terminal, in both of its protocols: what the card ends up holding, what went over
// the line, and what the operator is told.
#include "image/Checksums.h"
#include "subsystem/crc.h"
#include "subsystem/packet.h"
#include "tests/e2e/OperationRun.h"
#include "tests/support/SimProcess.h"
#include "tools/ExampleImages.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The first address of the sub-system range as this test counts it: byte counts, the end scan and
// the CRC all start here.
constexpr int kStart = 0x80000;

// The same product in an older build: the card in for service.
std::vector<uint8_t> OlderBuild(TExampleSpec firmware) {
    // Minor version 0 makes the card's build differ from the file's, and the cap keeps the older
    // build from reaching past 0x82000 even when the new one does.
    firmware.versionMinor = 0;
    firmware.lastAddress = std::min(firmware.lastAddress, 0x82000);
    return OlderBuildOf(firmware);
}

// bytes written over the image from address on, with the file checksum kept right.
ProgramImage Patched(const TExampleSpec& firmware, int address, const QByteArray& bytes) {
    ProgramImage image = BuildExampleImage(firmware);
    // No bounds check: address plus the byte count must stay inside image.bytes.
    for (int i = 0; i < bytes.size(); ++i)
        image.bytes[static_cast<size_t>(address + i)] = static_cast<uint8_t>(bytes[i]);
    // Classifies first so the product info is decoded from the patched bytes before the checksum
    // is computed; the second call runs again because writing the checksum changed the bytes.
    image.ClassifyLayout();
    WriteFileChecksum(image, ComputeFileChecksum(image, DecodeProductInfo(image.blockCopy, image.layout)));
    image.ClassifyLayout();
    return image;
}

// Simulator options selecting the sub-system mode and the given protocol, followed by any fault
// options.
QStringList SubSys(const char* protocol, const QStringList& extra = {}) {
    return QStringList{QStringLiteral("--mode"), QStringLiteral("subsys"), QStringLiteral("--protocol"),
                       QString::fromLatin1(protocol)} +
           extra;
}

// Expected byte sequences on the line: each protocol's detect request and the start of each
// protocol's block request; counting the block starts in what the card received gives the number
// of blocks sent.
const QByteArray kPacketDetect = BuildPacket(0x78, 0x0900, QByteArray::fromHex("070000400008002000"));
const QByteArray kFixedDetect = QByteArray::fromHex("FD311A002E001C00000000000A22FD39");
const QByteArray kFixedBlockStart = QByteArray::fromHex("FD311A001D0000005D00");
const QByteArray kPacketBlockStart = QByteArray::fromHex("FD780009020000");

int32_t EndOf(const ProgramImage& image) {
    int32_t end = kStart;
    // Scans down from 0x8F7FD to the first byte above kStart that is not 0xFF; an image erased
    // over the whole range gives kStart, and kStart itself is never examined.
    // SubSystemExample(0x81234) gives 0x81234.
    for (int32_t a = 0x8F7FD; a > kStart; --a) {
        if (image.bytes[static_cast<size_t>(a)] != 0xFF) {
            end = a;
            break;
        }
    }
    return end;
}

std::string Message(const TOperationRun& run) {
    // Empty when no result event was printed, since Result then gives an empty object.
    return run.Result()[QStringLiteral("message")].toString().toStdString();
}

void ExpectProgressWithinMaximum(const TOperationRun& run, int finalPosition) {
    const auto progress = run.OfType(QStringLiteral("progress"));
    // Stops the case if nothing was reported; otherwise every report must stay within its own
    // maximum and the last must reach finalPosition.
    ASSERT_FALSE(progress.empty());
    for (const QJsonObject& p : progress)
        EXPECT_LE(p[QStringLiteral("position")].toInt(), p[QStringLiteral("maximum")].toInt());
    EXPECT_EQ(progress.back()[QStringLiteral("position")].toInt(), finalPosition);
}

TEST(SubSystemCli, BothProtocolsWriteTheWholeImage) {
    struct Case {
        const char* name;
        const char* protocol;
        TExampleSpec firmware;
        QStringList faults;
    } cases[] = {
        // The bundled example: a program over the whole range up to 0x8F7FD.
        {"packet, whole range", "packet", SubSystemExample(0x8F7FD), {}},
        {"fixed frame, whole range", "fixed", SubSystemExample(0x8F7FD), {}},
        // The last used byte at an even address reaches the card with its pair.
        {"fixed frame, odd length", "fixed", SubSystemExample(0x81234), {}},
        // Acknowledgements in pieces, behind a stray byte.
        {"packet, acknowledgements split",
         "packet",
         SubSystemExample(0x81234),
         {"--split", "block@*:4:1", "--stray", "block@*:FF"}},
        // 29 blocks make the flash request's checksum 0xFD; the replies come behind a leading
        // 0xFF, byte by byte.
        {"fixed frame, 29 blocks, leading FF",
         "fixed",
         SubSystemExample(kStart + 5100),
         {"--split", "block@*:16:1", "--stray", "block@*:FF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOperationSetup setup;
        setup.file = BuildExampleImage(c.firmware);
        const int32_t end = EndOf(setup.file);
        // The example must end exactly at lastAddress, or the byte and block counts below would be
        // wrong.
        ASSERT_EQ(end, c.firmware.lastAddress) << "the example's last byte should be used";
        // The card starts with the older build, so a match after the run shows the image was
        // written over it.
        setup.chip = OlderBuild(c.firmware);
        setup.simArgs = SubSys(c.protocol, c.faults);
        const TOperationRun run = RunOperation(setup);

        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(Message(run), "Programming Complete");
        // All kImageSize bytes are compared, including those outside the sub-system range.
        ASSERT_EQ(run.flash.size(), kImageSize);
        EXPECT_TRUE(run.flash == ImageBytes(setup.file)) << "the card holds something else";

        // The range is inclusive: for 0x81234 the count is 0x1235, which is 4661 bytes.
        const int byteCount = end - kStart + 1;
        const bool fixed = QByteArray(c.protocol) == "fixed";
        // Ceiling division by the block size, 180 bytes a fixed frame and 100 a packet. For 4661
        // bytes, (4661+179)/180 gives 26 frames and (4661+99)/100 gives 47 packets. For kStart +
        // 5100, 5101 bytes give 29 frames.
        const int blocks = (byteCount + (fixed ? 179 : 99)) / (fixed ? 180 : 100);
        // A first session counts in packet blocks, whatever the card turns out to speak.
        ExpectProgressWithinMaximum(run, blocks);
        // The maximum is in packet blocks for both protocols, so a fixed-frame run ends below it,
        // for example 26 of 47.
        EXPECT_EQ(run.OfType(QStringLiteral("progress")).back()[QStringLiteral("maximum")].toInt(),
                  (byteCount + 99) / 100);
        const QStringList statuses = run.Texts(QStringLiteral("status"));
        EXPECT_TRUE(statuses.contains(QStringLiteral("Send Firmware")));
        EXPECT_TRUE(statuses.contains(QStringLiteral("FLASH Firmware")));
        // Only the fixed-frame card reports a version status.
        EXPECT_EQ(statuses.contains(QStringLiteral("Read Version = 3")), fixed);

        // Block starts and the final request are looked for in what ReceivedBytes takes from the
        // simulator's line log.
        const QByteArray rx = ReceivedBytes(run.log);
        if (fixed) {
            EXPECT_EQ(rx.count(kFixedBlockStart), blocks);
        } else {
            // The flash request names the CRC of what the card holds now, high byte first.
            uint8_t low = 0xFF;
            uint8_t high = 0xFF;
            for (int i = 0; i < byteCount; ++i)
                UpdateTableCrc(static_cast<uint8_t>(run.flash[kStart + i]), low, high);
            // The payload has four fixed bytes, then the byte count in little-endian order, then
            // the CRC high byte before the low byte. For 4661 bytes the count bytes are 35 12 00
            // 00.
            QByteArray flash = QByteArray::fromHex("03000000");
            for (int i = 0; i < 4; ++i)
                flash.append(static_cast<char>((byteCount >> (8 * i)) & 0xFF));
            flash.append(static_cast<char>(high));
            flash.append(static_cast<char>(low));
            // The flash request must be the last thing the card received.
            EXPECT_TRUE(rx.endsWith(BuildPacket(0x78, 0x0900, flash)));
        }
    }
}

// Without --json the progress goes to stderr as lines. The maximum is counted in packet blocks;
// for a fixed-frame card it is no true count, so neither it nor what follows from it is shown.
TEST(SubSystemCli, ProgressLinesShowOnlyWhatTheProtocolMakesTrue) {
    for (const char* protocol : {"packet", "fixed"}) {
        SCOPED_TRACE(protocol);
        TOperationSetup setup;
        setup.file = BuildExampleImage(SubSystemExample(0x81234));
        setup.chip = OlderBuild(SubSystemExample(0x81234));
        setup.simArgs = SubSys(protocol);
        // With json off, the progress lines land on stderr, where this test reads them.
        setup.json = false;
        const TOperationRun run = RunOperation(setup);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        QStringList lines;
        for (const QByteArray& line : run.err.split('\n'))
            if (line.startsWith("block "))
                lines << QString::fromLatin1(line);
        ASSERT_FALSE(lines.isEmpty()) << run.err.constData();
        // For 0x81234 this is 47, so the packet run must open with block 1 of 47 and close with
        // block 47 of 47.
        const int maximum = (EndOf(setup.file) - kStart + 1 + 99) / 100;
        if (QByteArray(protocol) == "packet") {
            EXPECT_TRUE(lines.first().startsWith(QStringLiteral("block 1 of %1 ").arg(maximum)))
                << qPrintable(lines.first());
            EXPECT_TRUE(lines.last().startsWith(QStringLiteral("block %1 of %1 ").arg(maximum)))
                << qPrintable(lines.last());
        } else {
            // Fixed-frame lines carry only the block number, never a maximum.
            EXPECT_EQ(lines.first(), QStringLiteral("block 1"));
            for (const QString& line : lines)
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^block [0-9]+$")).match(line).hasMatch())
                    << qPrintable(line);
        }
    }
}

TEST(SubSystemCli, ACardThatAnswersNeitherProtocolGetsThreeRequests) {
    TOperationSetup setup;
    setup.file = BuildExampleImage(SubSystemExample(0x81800));
    // With protocol none the simulated card answers neither protocol; no chip is preloaded because
    // nothing gets written.
    setup.simArgs = SubSys("none");
    const TOperationRun run = RunOperation(setup);

    EXPECT_EQ(run.exitCode, 4) << run.err.constData();
    EXPECT_EQ(Message(run), "No response");
    // The exact sequence is one packet detect and then two fixed-frame detects, with nothing more;
    // the spaced hex makes a failing comparison readable.
    EXPECT_EQ(ReceivedBytes(run.log).toHex(' '), (kPacketDetect + kFixedDetect + kFixedDetect).toHex(' '));
}

TEST(SubSystemCli, AnImageEndingBelow0x81000SendsNothing) {
    struct Case {
        int lastAddress;
        int exitCode;
    } cases[] = {{0x80FFF, 3}, {0x81000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastAddress);
        TOperationSetup setup;
        // The last byte is set to a value other than 0xFF, so the image really ends at
        // lastAddress, and the checksum is rewritten to match.
        setup.file = Patched(SubSystemExample(c.lastAddress), c.lastAddress, QByteArray(1, '\x5A'));
        setup.chip = OlderBuild(SubSystemExample(c.lastAddress));
        // A card that hears nothing waits for ever; the time-out ends it.
        setup.simArgs = SubSys("packet", c.exitCode != 0 ? QStringList{"--timeout", "1"} : QStringList{});
        const TOperationRun run = RunOperation(setup);

        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
        // The card received nothing exactly in the refused case.
        EXPECT_EQ(ReceivedBytes(run.log).isEmpty(), c.exitCode != 0);
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.Texts(QStringLiteral("message")).isEmpty()) << "nothing is reported";
        }
    }
}

TEST(SubSystemCli, AReplyThatFailsItsTestEndsTheSessionAtOnceNamingIt) {
    struct Case {
        const char* name;
        const char* protocol;
        QStringList faults;
        const char* message; // the start of it
        int blocksSent;
    } cases[] = {
        {"acknowledgement naming another block",
         "fixed",
         {"--corrupt", "block@2:8"},
         "Send Firmware failed: the card did not acknowledge the block at offset 180 (reply FD 31 1D 00 01 "
         "00 01 00 4B",
         2},
        {"corrupt acknowledgement",
         "packet",
         {"--corrupt", "block@3"},
         "Send Firmware failed: the reply frame is corrupt (reply FE 79",
         3},
        {"wrong password",
         "fixed",
         {"--password", "0102030405"},
         "Send Password failed: the card did not accept the password (reply FD 31 2E 00 02 00 00",
         0},
        {"corrupt version reply",
         "fixed",
         {"--corrupt", "detect:12"},
         "Detect Protocol failed: the card's version reply",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOperationSetup setup;
        const TExampleSpec firmware = SubSystemExample(0x81800);
        setup.file = BuildExampleImage(firmware);
        setup.chip = OlderBuild(firmware);
        setup.simArgs = SubSys(c.protocol, c.faults);
        const TOperationRun run = RunOperation(setup);

        // Every failing reply in these cases ends the run with exit code 1.
        EXPECT_EQ(run.exitCode, 1) << run.err.constData();
        // rfind at position 0 checks that the message begins with the case's text, since the rest
        // of the reply differs.
        EXPECT_EQ(Message(run).rfind(c.message, 0), 0u) << Message(run);
        EXPECT_EQ(run.Texts(QStringLiteral("status")).last(), "FAILED");
        const QByteArray rx = ReceivedBytes(run.log);
        const bool fixed = QByteArray(c.protocol) == "fixed";
        // The failing block is the last one sent, so block@2 gives 2 and block@3 gives 3; failures
        // before the firmware stage give 0.
        EXPECT_EQ(rx.count(fixed ? kFixedBlockStart : kPacketBlockStart), c.blocksSent);
        // setup.chip is set for every case, and the card still holds exactly the older build it
        // was preloaded with.
        EXPECT_TRUE(run.flash == QByteArray(reinterpret_cast<const char*>(setup.chip->data()), kImageSize))
            << "nothing was flashed";
    }
}

} // namespace
