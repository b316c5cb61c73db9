// flashprog-cli with several --port options: one card on each, all at once, against
// independent simulated cards on pseudo-terminals; each card's own outcome and flash, the
// summary, the exit code and the job log.
#include "tests/e2e/OperationRun.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempFiles.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

const QString kFast[] = {QStringLiteral("--no-line-timing"), QStringLiteral("--fast-busy")};

// A card in for service holding an older build of the file's product; every card's differs.
struct TCard {
    std::vector<uint8_t> before;
    std::unique_ptr<TSimProcess> sim = std::make_unique<TSimProcess>();
};

TCard StartCard(const std::vector<uint8_t>& flash, const QStringList& faults = {}) {
    TCard card;
    card.before = flash;
    card.sim->Preload(flash);
    EXPECT_TRUE(card.sim->Start(QStringList(std::begin(kFast), std::end(kFast)) + faults));
    return card;
}

QByteArray Bytes(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

std::vector<QJsonObject> JsonLines(const QByteArray& text) {
    std::vector<QJsonObject> objects;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << "not JSON: " << line.constData();
        objects.push_back(doc.object());
    }
    return objects;
}

// A line of port's (its name, then the padding that lines up every card's lines) saying text.
bool HasCardLine(const QString& lines, const QString& port, const char* text) {
    return QRegularExpression(QStringLiteral("(^|\\n)%1 +%2\\n")
                                  .arg(QRegularExpression::escape(port),
                                       QRegularExpression::escape(QString::fromLatin1(text))))
        .match(lines)
        .hasMatch();
}

struct TRun {
    TTempFiles files;
    QString hex;
    QString log;
    TProcessResult result;
};

void RunCards(TRun& run, const ProgramImage& image, const std::vector<TCard>& cards,
              const QStringList& more) {
    run.hex = run.files.Write(QStringLiteral("firmware.hex"), WriteIntelHex(image));
    run.log = run.files.Path(QStringLiteral("jobs.log"));
    QStringList args{QStringLiteral("program"),
                     run.hex,
                     QStringLiteral("--baud"),
                     QStringLiteral("38400"),
                     QStringLiteral("--yes"),
                     QStringLiteral("--log"),
                     run.log};
    for (const TCard& card : cards)
        args << QStringLiteral("--port") << card.sim->SlavePath();
    run.result = RunProcess(QStringLiteral(FLASHPROG_CLI), args + more, 120000);
    for (const TCard& card : cards)
        card.sim->WaitForExit(20000);
}

TEST(SeveralCardsCli, FourCardsAreProgrammedAtOnceAndEachIsRecorded) {
    TExampleSpec firmware = ControllerExample(6);
    firmware.versionMinor = 4;
    const ProgramImage image = BuildExampleImage(firmware);
    std::vector<TCard> cards;
    for (uint32_t seed = 11; seed < 15; ++seed) {
        TExampleSpec older = firmware;
        older.seed = seed;
        cards.push_back(StartCard(OlderBuildOf(older)));
    }
    TRun run;
    // Records of earlier jobs, the last one cut short by a power cut.
    const QByteArray earlier = "{\"result\":\"completed\"}\n{\"result\":\"comp";
    run.files.Write(QStringLiteral("jobs.log"), earlier);
    RunCards(run, image, cards, {QStringLiteral("--json")});

    ASSERT_EQ(run.result.exitCode, 0) << run.result.out.constData();
    QStringList ports;
    for (const TCard& card : cards) {
        ports << card.sim->SlavePath();
        EXPECT_EQ(card.sim->Flash(), ImageBytes(image)) << qPrintable(ports.back());
    }

    // Every event names its card; each card completed on its own.
    const std::vector<QJsonObject> events = JsonLines(run.result.out);
    std::map<QString, QString> outcomes;
    QJsonObject summary;
    for (const QJsonObject& e : events) {
        const QString type = e[QStringLiteral("type")].toString();
        if (type == QLatin1String("summary")) {
            summary = e;
            continue;
        }
        EXPECT_TRUE(ports.contains(e[QStringLiteral("card")].toString()))
            << QJsonDocument(e).toJson().constData();
        if (type == QLatin1String("result"))
            outcomes[e[QStringLiteral("card")].toString()] = e[QStringLiteral("outcome")].toString();
    }
    for (const QString& port : ports)
        EXPECT_EQ(outcomes[port], "completed") << qPrintable(port);
    const QJsonArray rows = summary[QStringLiteral("cards")].toArray();
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i][QStringLiteral("card")].toString(), ports[i]);
        EXPECT_EQ(rows[i][QStringLiteral("pages_written")].toInt(), image.CountUsedPages());
        EXPECT_EQ(rows[i][QStringLiteral("message")].toString(), "Programming Complete");
    }

    // The earlier records stay; one whole line a card follows, in the order the cards ended.
    QFile log(run.log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    ASSERT_TRUE(text.startsWith(earlier + '\n')) << text.constData();
    const std::vector<QJsonObject> records = JsonLines(text.mid(earlier.size() + 1));
    ASSERT_EQ(records.size(), 4u);
    QStringList recordPorts;
    QDateTime lastStart;
    QDateTime firstEnd;
    for (const QJsonObject& r : records) {
        recordPorts << r[QStringLiteral("port")].toString();
        for (const char* field :
             {"start", "end", "host", "user", "program_version", "operation", "file", "boot_version", "card",
              "verify", "pages_written", "result", "exit_code", "message", "duration_ms"})
            EXPECT_FALSE(r[QLatin1String(field)].isNull()) << field;
        EXPECT_EQ(r[QStringLiteral("file")][QStringLiteral("sha256")].toString().size(), 64);
        EXPECT_EQ(r[QStringLiteral("result")].toString(), "completed");
        const QDateTime start =
            QDateTime::fromString(r[QStringLiteral("start")].toString(), Qt::ISODateWithMs);
        const QDateTime end = QDateTime::fromString(r[QStringLiteral("end")].toString(), Qt::ISODateWithMs);
        ASSERT_TRUE(start.isValid() && end.isValid());
        lastStart = lastStart.isValid() ? std::max(lastStart, start) : start;
        firstEnd = firstEnd.isValid() ? std::min(firstEnd, end) : end;
    }
    recordPorts.sort();
    ports.sort();
    EXPECT_EQ(recordPorts, ports);
    // All at once: every card had started before the first one ended.
    EXPECT_LT(lastStart, firstEnd);
    EXPECT_FALSE(text.contains("\"id_code\"")); // the ID code is never recorded
}

// Given in this order: a completing card, a card of another product, a silent card, another
// completing one and one whose cable is pulled mid-way. Each ends on its own; the exit code is
// the first card's that did not complete.
TEST(SeveralCardsCli, FailingCardsEndAloneAndTheFirstOfThemGivesTheExitCode) {
    const TExampleSpec firmware = ControllerExample(3);
    const ProgramImage image = BuildExampleImage(firmware);
    TExampleSpec otherProduct = firmware;
    otherProduct.pcbNo = 1040;
    std::vector<TCard> cards;
    cards.push_back(StartCard(OlderBuildOf(firmware)));
    cards.push_back(StartCard(BuildExampleImage(otherProduct).bytes));
    cards.push_back(StartCard(OlderBuildOf(firmware), {QStringLiteral("--silent")}));
    cards.push_back(StartCard(OlderBuildOf(firmware)));
    cards.push_back(
        StartCard(OlderBuildOf(firmware), {QStringLiteral("--unplug"), QStringLiteral("status@3")}));
    TRun run;
    RunCards(run, image, cards, {});

    EXPECT_EQ(run.result.exitCode, 3) << run.result.err.constData();
    EXPECT_EQ(cards[0].sim->Flash(), ImageBytes(image));
    EXPECT_EQ(cards[3].sim->Flash(), ImageBytes(image));
    EXPECT_EQ(cards[1].sim->Flash(), Bytes(cards[1].before));
    EXPECT_EQ(cards[2].sim->Flash(), Bytes(cards[2].before));

    // The summary on stdout: one row a card, in the order given.
    const QList<QByteArray> rows = run.result.out.trimmed().split('\n');
    ASSERT_EQ(rows.size(), 6) << run.result.out.constData();
    const char* const expected[][2] = {
        {"completed", "Programming Complete"},
        {"refused", "Hex file and connected product are incompatible"},
        {"link_error", "No response"},
        {"completed", "Programming Complete"},
        {"link_error", nullptr}}; // the port's own reason, which depends on how it noticed
    for (int i = 0; i < 5; ++i) {
        const QByteArray& row = rows[i + 1];
        const QByteArray port = cards[static_cast<size_t>(i)].sim->SlavePath().toLocal8Bit();
        EXPECT_TRUE(row.startsWith(port + ' ')) << row.constData();
        EXPECT_TRUE(row.contains(expected[i][0])) << row.constData();
        EXPECT_TRUE(expected[i][1] ? row.endsWith(expected[i][1]) : row.contains("  " + port + ": "))
            << row.constData();
    }
    // Without a terminal every line on stderr begins with its card, and what is asked of all
    // cards is asked once.
    const QString err = QString::fromLocal8Bit(run.result.err);
    EXPECT_EQ(err.count(QStringLiteral("Do you want to continue to FLASH program?")), 1) << qPrintable(err);
    EXPECT_EQ(err.count(QStringLiteral("All 5 cards: Set Program Mode:")), 1) << qPrintable(err);
    EXPECT_TRUE(HasCardLine(err, cards[1].sim->SlavePath(),
                            "Abort Programming: Hex file and connected product are incompatible"))
        << qPrintable(err);
    EXPECT_TRUE(HasCardLine(err, cards[2].sim->SlavePath(), "Error: No response")) << qPrintable(err);

    QFile log(run.log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    std::map<QString, int> codes;
    for (const QJsonObject& r : JsonLines(log.readAll()))
        codes[r[QStringLiteral("port")].toString()] = r[QStringLiteral("exit_code")].toInt();
    EXPECT_EQ(codes, (std::map<QString, int>{{cards[0].sim->SlavePath(), 0},
                                             {cards[1].sim->SlavePath(), 3},
                                             {cards[2].sim->SlavePath(), 4},
                                             {cards[3].sim->SlavePath(), 0},
                                             {cards[4].sim->SlavePath(), 4}}));
}

// A simulated card that cannot be started ends its own card only, with a record of its own.
TEST(SeveralCardsCli, ASimulatedCardThatWillNotStartEndsAlone) {
    const TExampleSpec firmware = ControllerExample(2);
    const ProgramImage image = BuildExampleImage(firmware);
    std::vector<TCard> cards;
    cards.push_back(StartCard(OlderBuildOf(firmware)));
    TRun run;
    qputenv("FLASHSIM", "/nonexistent/flashsim");
    RunCards(run, image, cards, {QStringLiteral("--port"), QStringLiteral("sim"), QStringLiteral("--json")});
    qunsetenv("FLASHSIM");

    EXPECT_EQ(run.result.exitCode, 4) << run.result.err.constData();
    EXPECT_EQ(cards[0].sim->Flash(), ImageBytes(image));
    std::map<QString, QString> results;
    for (const QJsonObject& e : JsonLines(run.result.out))
        if (e[QStringLiteral("type")].toString() == QLatin1String("result"))
            results[e[QStringLiteral("card")].toString()] = e[QStringLiteral("message")].toString();
    EXPECT_EQ(results[cards[0].sim->SlavePath()], "Programming Complete");
    EXPECT_TRUE(results[QStringLiteral("sim")].startsWith("Cannot start the simulated card"))
        << qPrintable(results["sim"]);
    QFile log(run.log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::vector<QJsonObject> records = JsonLines(log.readAll());
    ASSERT_EQ(records.size(), 2u);
    const QJsonObject& simRecord =
        records[0][QStringLiteral("simulated_card")].toBool() ? records[0] : records[1];
    EXPECT_EQ(simRecord[QStringLiteral("result")].toString(), "link_error");
}

// Wrong ports and an unusable log stop the run before any card is touched.
TEST(SeveralCardsCli, BadPortsOrLogStopBeforeAnyCard) {
    TTempFiles files;
    const QString hex =
        files.Write(QStringLiteral("firmware.hex"), WriteIntelHex(BuildExampleImage(ControllerExample(2))));
    QStringList seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen << QStringLiteral("--port") << QStringLiteral("/nonexistent/tty%1").arg(i);
    const struct {
        QStringList args;
        QString says;
    } cases[] = {
        {seventeen, "--port takes at most 16 cards"},
        {{"--port", "/dev/ttyS7", "--port", "COM2", "--port", "/dev/ttyS7"},
         "--port /dev/ttyS7 is given twice"},
        {{"--port", "/dev/ttyS7", "--port", "sim:bogus"},
         "--port sim takes sim, sim:chip, sim:basecard or sim:subsys"},
        {{"--port", "/nonexistent/tty1", "--log", files.Path(QString())}, "The job log cannot be written"},
        {{"--port", "/nonexistent/tty1", "--log", "/nonexistent/folder/jobs.log"},
         "The job log cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.says));
        const TProcessResult r =
            RunProcess(QStringLiteral(FLASHPROG_CLI),
                       QStringList{QStringLiteral("program"), hex, QStringLiteral("--yes")} + c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.says.toLocal8Bit())) << r.err.constData();
        // Nothing was asked, so nothing was started.
        EXPECT_FALSE(r.err.contains("FLASH program")) << r.err.constData();
    }
}

} // namespace
