// flashprog-cli program, erase and read against the simulated card over a pseudo-terminal,
// directly connected: what ends up in the card's flash, and what the operator is told.
#include "tests/e2e/OperationRun.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFiles.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The same product as the file, in an older build: the card in for service.
std::vector<uint8_t> OlderBuild(TExampleSpec firmware) {
    firmware.versionMinor = 0;
    return OlderBuildOf(firmware);
}

int CountSteps(const TOperationRun& run, int step) {
    int n = 0;
    for (const QJsonObject& e : run.OfType(QStringLiteral("step")))
        n += e[QStringLiteral("step")].toInt() == step;
    return n;
}

QString ResultMessage(const TOperationRun& run) {
    return run.Result()[QStringLiteral("message")].toString();
}

// When the card took each chunk that begins with bytes (hex pairs), in seconds from its start.
std::vector<double> ReceivedAt(const QString& log, const QString& bytes) {
    std::vector<double> times;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() > 3 && f[1] == QLatin1String("rx") && f.mid(3).join(QLatin1Char(' ')).startsWith(bytes))
            times.push_back(f[0].toDouble());
    }
    return times;
}

TEST(ChipCli, ProgramsEveryUsedPageAndVerifiesIt) {
    struct Case {
        bool checkData;
        bool lineTiming;
        int verifyStep;
    };
    for (const Case c : {Case{false, false, 17}, Case{true, true, 18}}) {
        SCOPED_TRACE(c.checkData ? "check data" : "read back");
        TExampleSpec firmware = ControllerExample(4);
        firmware.verifyVariant = c.checkData;
        TOperationSetup setup;
        setup.file = BuildExampleImage(firmware);
        setup.chip = OlderBuild(firmware);
        setup.lineTiming = c.lineTiming;
        const TOperationRun run = RunOperation(setup);

        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(run.flash, ImageBytes(setup.file));
        EXPECT_EQ(ResultMessage(run), "Programming Complete");
        // Four program pages and the vector page, each verified the file's way.
        EXPECT_EQ(CountSteps(run, 15), 5);
        EXPECT_EQ(CountSteps(run, c.verifyStep), 5);
        EXPECT_EQ(CountSteps(run, c.verifyStep == 17 ? 18 : 17), 0);
        const auto progress = run.OfType(QStringLiteral("progress"));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back()[QStringLiteral("position")].toInt(), 5);
        EXPECT_EQ(progress.back()[QStringLiteral("maximum")].toInt(), 5);
        // Sixteen synchronisation zeros at 9600 bit/s, then the check byte.
        EXPECT_EQ(run.log.count(QStringLiteral("rx 9600 00")), 16);
        EXPECT_TRUE(run.log.contains(QStringLiteral("rx 9600 B0")));
        if (!c.lineTiming)
            continue;
        // On the real line: each synchronisation byte leaves 30 ms after the last one drained
        // and 20 ms more (fifteen such gaps; the card's reading adds a little jitter to each),
        // and the erase status is asked a second after the erase command.
        const std::vector<double> sync = ReceivedAt(run.log, QStringLiteral("00"));
        ASSERT_GE(sync.size(), 16u);
        EXPECT_GE(sync[15] - sync[0], 15 * 0.050);
        for (size_t i = 1; i < 16; ++i)
            EXPECT_GE(sync[i] - sync[i - 1], 0.040) << "sync byte " << i;
        const std::vector<double> erase = ReceivedAt(run.log, QStringLiteral("A7 D0"));
        const std::vector<double> status = ReceivedAt(run.log, QStringLiteral("70"));
        ASSERT_EQ(erase.size(), 1u);
        const auto after = std::find_if(status.begin(), status.end(), [&](double t) { return t > erase[0]; });
        ASSERT_NE(after, status.end());
        EXPECT_GE(*after - erase[0], 1.0);
    }
}

TEST(ChipCli, EraseLeavesTheFlashBlank) {
    const TExampleSpec firmware = ControllerExample(2);
    TOperationSetup setup;
    setup.command = QStringLiteral("erase");
    setup.file = BuildExampleImage(firmware);
    setup.chip = OlderBuild(firmware);
    const TOperationRun run = RunOperation(setup);

    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.flash, QByteArray(kImageSize, char(0xFF)));
    EXPECT_EQ(ResultMessage(run), "Erase Complete");
    EXPECT_EQ(CountSteps(run, 15), 0);
}

TEST(ChipCli, ReadShowsTheChipBesideTheFileAndChangesNothing) {
    TExampleSpec firmware = ControllerExample(2);
    firmware.versionMajor = 3;
    firmware.versionMinor = 1;
    firmware.skipAreas = {{0xC0100, 0xC010F}};
    firmware.calibLength = 16;
    TOperationSetup setup;
    setup.command = QStringLiteral("read");
    setup.file = BuildExampleImage(firmware);
    const std::vector<uint8_t> chip = OlderBuild(firmware);
    setup.chip = chip;
    const TOperationRun run = RunOperation(setup);

    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.flash, QByteArray(reinterpret_cast<const char*>(chip.data()), kImageSize));
    EXPECT_EQ(ResultMessage(run), "Chip Read Complete");
    EXPECT_FALSE(run.log.contains(QStringLiteral("A7 D0")));
    const auto info = run.OfType(QStringLiteral("chip_info"));
    ASSERT_EQ(info.size(), 1u);
    const QJsonObject file = info[0][QStringLiteral("file")].toObject();
    const QJsonObject card = info[0][QStringLiteral("chip")].toObject();
    EXPECT_EQ(card[QStringLiteral("pcb_no")].toInt(), 1022);
    EXPECT_EQ(card[QStringLiteral("soft_version")].toString(), "3.0");
    EXPECT_EQ(file[QStringLiteral("soft_version")].toString(), "3.1");
    EXPECT_EQ(card[QStringLiteral("skip_area_1")].toString(), "$C0100...$C010F");
    EXPECT_NE(card[QStringLiteral("calib_data")].toString(), file[QStringLiteral("calib_data")].toString());
}

TEST(ChipCli, ABlankChipIsProgrammedOnceTheOperatorAgrees) {
    TOperationSetup setup;
    setup.file = BuildExampleImage(ControllerExample(2));
    // A blank card's ID code locations read 0xFF: the first recovery code opens it.
    setup.cliArgs = {QStringLiteral("--recovery-id"), QStringLiteral("1")};
    const TOperationRun run = RunOperation(setup);

    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.Texts(QStringLiteral("question"))
                    .contains("The chip appears to have been erased. Do you want to continue ?"));
    EXPECT_EQ(run.flash, ImageBytes(setup.file));
}

TEST(ChipCli, AnIncompatibleChipIsRefusedBeforeAnythingIsErased) {
    TExampleSpec other = ControllerExample(2);
    other.pcbNo = 1040;
    TOperationSetup setup;
    setup.file = BuildExampleImage(ControllerExample(2));
    const std::vector<uint8_t> chip = BuildExampleImage(other).bytes;
    setup.chip = chip;
    const TOperationRun run = RunOperation(setup);

    EXPECT_EQ(run.exitCode, 3) << run.err.constData();
    EXPECT_EQ(ResultMessage(run), "Hex file and connected product are incompatible");
    // The refusal is the only message: no step failure on top of it.
    EXPECT_TRUE(run.Texts(QStringLiteral("message")).filter(QStringLiteral("Operation failed")).isEmpty());
    EXPECT_EQ(run.flash, QByteArray(reinterpret_cast<const char*>(chip.data()), kImageSize));
    EXPECT_FALSE(run.log.contains(QStringLiteral("A7 D0")));
}

TEST(ChipCli, TheChipKeepsItsOwnCalibration) {
    TExampleSpec firmware = ControllerExample(3);
    firmware.skipAreas = {{0xC0200, 0xC021F}};
    firmware.calibLength = 32;
    TOperationSetup setup;
    setup.file = BuildExampleImage(firmware);
    const std::vector<uint8_t> chip = OlderBuild(firmware);
    setup.chip = chip;
    const TOperationRun run = RunOperation(setup);

    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QByteArray expected = ImageBytes(setup.file);
    for (int a = 0xC0200; a <= 0xC021F; ++a)
        expected[a] = static_cast<char>(chip[static_cast<size_t>(a)]);
    ASSERT_NE(expected, ImageBytes(setup.file)); // the two builds' calibrations differ
    EXPECT_EQ(run.flash, expected);
}

TEST(ChipCli, NothingIsSentWhenNobodyAnswers) {
    TOperationSetup setup;
    setup.file = BuildExampleImage(ControllerExample(2));
    setup.chip = OlderBuild(ControllerExample(2));
    setup.answerYes = false; // standard input is not a terminal: every question is answered No
    setup.simArgs = {QStringLiteral("--timeout"), QStringLiteral("1")};
    const TOperationRun run = RunOperation(setup);

    EXPECT_EQ(run.exitCode, 3);
    const auto questions = run.OfType(QStringLiteral("question"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0][QStringLiteral("answer")].toString(), "No");
    EXPECT_FALSE(run.log.contains(QStringLiteral(" rx ")));
}

TEST(ChipCli, IdCodes) {
    struct Case {
        const char* name;
        QStringList cliArgs;
        QString cardId; // empty: the ID code in the card's flash
        int exitCode;
    };
    const Case cases[] = {
        {"wrong --id", {"--id", "00112233445566"}, {}, 1},
        {"right --id", {"--id", "4E4C4320323031"}, {}, 0},
        {"recovery 1", {"--recovery-id", "1"}, "FFFFFFFFFFFFFF", 0},
        {"recovery 2", {"--recovery-id", "2"}, "00000000000000", 0},
        {"recovery 2 on a card wanting 1", {"--recovery-id", "2"}, "FFFFFFFFFFFFFF", 1},
        {"--id wins over a recovery code", {"--id", "4E4C4320323031", "--recovery-id", "1"}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOperationSetup setup;
        setup.file = BuildExampleImage(ControllerExample(1));
        const std::vector<uint8_t> chip = OlderBuild(ControllerExample(1));
        setup.chip = chip;
        setup.cliArgs = c.cliArgs;
        if (!c.cardId.isEmpty())
            setup.simArgs = {QStringLiteral("--id-code"), c.cardId};
        const TOperationRun run = RunOperation(setup);

        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
        if (c.exitCode == 0) {
            EXPECT_EQ(run.flash, ImageBytes(setup.file));
        } else {
            EXPECT_EQ(ResultMessage(run), "Operation failed performing \" ID code check status \"");
            EXPECT_EQ(run.flash, QByteArray(reinterpret_cast<const char*>(chip.data()), kImageSize));
        }
    }
}

TEST(ChipCli, SimPortStartsASimulatedCardRunningTheFile) {
    TTempFiles files;
    const QString hex =
        files.Write(QStringLiteral("firmware.hex"), WriteIntelHex(BuildExampleImage(ControllerExample(2))));
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    // Given on the command line, or stored by the window as its "Simulated card".
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored as the port" : "--port sim");
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        QStringList args{"program", hex, "--yes"};
        if (stored) {
            QFile ini(config.filePath(QStringLiteral("Norlacor.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[Settings]\nComPortPath=sim\n");
        } else {
            args << "--port" << "sim";
        }
        const TProcessResult r = RunProcess(QStringLiteral(FLASHPROG_CLI), args, 60000);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.err.contains("Programming Complete")) << r.err.constData();
        EXPECT_TRUE(r.err.contains("page 3 of 3")) << r.err.constData();
    }
    if (configHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
}

// The processes a process started, from /proc.
QList<qint64> ChildrenOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> children;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& word : file.readAll().split(' '))
            if (!word.trimmed().isEmpty())
                children << word.trimmed().toLongLong();
    return children;
}

// A program killed mid-run does not leave its simulated card waiting for a session.
TEST(ChipCli, AKilledProgramTakesItsSimulatedCardsWithIt) {
    TTempFiles files;
    const QString hex =
        files.Write(QStringLiteral("firmware.hex"), WriteIntelHex(BuildExampleImage(ControllerExample(64))));
    QProcess cli;
    cli.start(QStringLiteral(FLASHPROG_CLI),
              {"program", hex, "--port", "sim", "--port", "sim", "--yes", "--json"});
    ASSERT_TRUE(cli.waitForStarted(10000));
    // A card's first progress comes once its port is open: then both simulated cards run. (A
    // kill while a port is being opened could leave its lock file empty, which would keep that
    // pseudo-terminal from the tests after this one for half a minute.)
    QSet<QString> started;
    while (started.size() < 2 && cli.waitForReadyRead(10000)) {
        while (cli.canReadLine()) {
            const QJsonObject e = QJsonDocument::fromJson(cli.readLine()).object();
            if (e[QStringLiteral("type")].toString() == QLatin1String("progress"))
                started << e[QStringLiteral("card")].toString();
        }
    }
    const QList<qint64> sims = ChildrenOf(cli.processId());
    ASSERT_EQ(sims.size(), 2);
    cli.kill();
    ASSERT_TRUE(cli.waitForFinished(10000));
    QElapsedTimer clock;
    clock.start();
    for (const qint64 sim : sims) {
        while (QFileInfo::exists(QStringLiteral("/proc/%1").arg(sim)) && clock.elapsed() < 5000)
            QThread::msleep(10);
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(sim)))
            << "flashsim " << sim << " still runs";
    }
}

} // namespace
