// The record of a job: what it says after a run of the engine against an in-process card, and
// how the log file it is appended to keeps every record before it.
#include "joblog/JobRecord.h"

#include "app/Version.h"
#include "tests/support/TempFiles.h"
#include "tests/unit/bootloader/Routes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <sys/stat.h>

namespace {

// An ID code that reads as text, so that it would show in any form it could leak in.
const TIdCode kIdCode{'N', 'L', 'C', ' ', '2', '0', '1'};

// A card in for service: the same product as the file, an older software version, and a boot
// loader of its own version, so each of the card's fields shows where it came from.
struct TJobRun {
    TFixture fixture;
    TCardSetup setup;
    std::unique_ptr<TInProcessOperation> op;
    TJobEnd end;

    explicit TJobRun(const TRoute& route) : setup(route.card) {
        TExampleSpec firmware = Firmware(route);
        firmware.idCode = kIdCode;
        firmware.versionMajor = 2;
        firmware.versionMinor = 5;
        fixture.hex = WriteIntelHex(BuildExampleImage(firmware)).toStdString();
        firmware.versionMajor = 1;
        firmware.versionMinor = 7;
        firmware.seed += 100;
        setup.flash = BuildExampleImage(firmware).bytes;
        setup.chip.version = "VER.4.21";
    }

    // What the line does to the card's replies, and the operator's answers to the confirmation.
    std::function<TLineDelivery(const QString&, const QByteArray&)> line;
    std::deque<bool> confirmAnswers;

    QJsonObject Run(OperationKind kind) {
        op = std::make_unique<TInProcessOperation>(setup, fixture.hex);
        op->card.line = line;
        op->ui.confirmAnswers = confirmAnswers;
        end.kind = kind;
        end.started = QDateTime::currentDateTime();
        end.outcome = op->Run(kind).value_or(TOperationOutcome::Failed);
        end.ended = QDateTime::currentDateTime();
        end.lastMessage = op->ui.shown.empty() ? QString() : op->ui.shown.back().text;
        return BuildJobRecord(op->file, op->boot, end);
    }
};

QString Sha256(const std::string& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex());
}

// Every form the ID code could take in a line of JSON.
void ExpectNoIdCode(const QByteArray& line) {
    const QByteArray raw(reinterpret_cast<const char*>(kIdCode.data()),
                         static_cast<qsizetype>(kIdCode.size()));
    for (const QByteArray& form : {raw, raw.toHex(), raw.toHex().toUpper(), raw.toHex(' '),
                                   raw.toHex(' ').toUpper(), QByteArray("78,76,67,32,50,48,49")})
        EXPECT_FALSE(line.contains(form)) << form.constData() << " in " << line.constData();
}

void ExpectIsoTime(const QJsonValue& value) {
    static const QRegularExpression iso(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"));
    EXPECT_TRUE(iso.match(value.toString()).hasMatch()) << qPrintable(value.toString());
}

} // namespace

TEST(JobRecord, ACompletedProgrammingRun) {
    struct TRow {
        const TRoute* route;
        const char* verify;
    };
    for (const TRow& row :
         {TRow{&kRoutes[0], "read_back"}, TRow{&kRoutes[1], "check_data"}, TRow{&kRoutes[2], "check_data"}}) {
        SCOPED_TRACE(row.route->name);
        TJobRun run(*row.route);
        const QJsonObject r = run.Run(okProgram);
        ASSERT_EQ(run.end.outcome, TOperationOutcome::Completed);

        EXPECT_EQ(r["operation"], "program");
        EXPECT_EQ(r["result"], "completed");
        EXPECT_EQ(r["exit_code"], 0);
        EXPECT_EQ(r["message"], "Programming Complete");
        ExpectIsoTime(r["start"]);
        ExpectIsoTime(r["end"]);
        EXPECT_EQ(r["duration_ms"].toInteger(), run.end.started.msecsTo(run.end.ended));
        EXPECT_FALSE(r["host"].toString().isEmpty());
        EXPECT_FALSE(r["user"].toString().isEmpty());
        EXPECT_EQ(r["program_version"], ProgramVersion());

        const QJsonObject file = r["file"].toObject();
        EXPECT_EQ(file["sha256"], Sha256(run.fixture.hex));
        EXPECT_TRUE(file["path"].toString().endsWith(QStringLiteral("/firmware.hex")));
        EXPECT_EQ(file["layout"], "mlFlash256K");
        EXPECT_EQ(file["product_code"], 11);
        EXPECT_EQ(file["pcb_no"], 1022);
        EXPECT_EQ(file["soft_version"], "2.5");

        const QJsonObject card = r["card"].toObject();
        EXPECT_EQ(card["guard_bytes"], true);
        EXPECT_EQ(card["product_code"], 11);
        EXPECT_EQ(card["pcb_no"], 1022);
        EXPECT_EQ(card["soft_version"], "1.7");
        EXPECT_EQ(r["boot_version"], "VER.4.21");

        EXPECT_EQ(r["interface"], "rs232");
        EXPECT_EQ(r["port"], "in-process card");
        EXPECT_TRUE(r["usb_location"].isNull());
        EXPECT_EQ(r["simulated_card"], false);
        EXPECT_EQ(r["verify"], row.verify);
        EXPECT_EQ(r["pages_written"], run.op->file.UsedPages());
        EXPECT_TRUE(r["blocks_written"].isNull());
        ExpectNoIdCode(QJsonDocument(r).toJson(QJsonDocument::Compact));
    }
}

// A sub-system card is written in blocks: the record counts those the card took, not pages.
TEST(JobRecord, ASubSystemCardsBlocks) {
    for (const TRoute* route : {&kRoutes[3], &kRoutes[4]}) {
        SCOPED_TRACE(route->name);
        TJobRun run(*route);
        const QJsonObject r = run.Run(okProgram);
        EXPECT_EQ(r["result"], "completed");
        EXPECT_TRUE(r["pages_written"].isNull());
        EXPECT_EQ(r["blocks_written"], run.op->card.Replies().count(QStringLiteral("block")));
        EXPECT_GT(r["blocks_written"].toInt(), 1);
    }
}

// What a record says of a run that did not complete: how far it got, and how it ended.
TEST(JobRecord, ARunThatDidNotComplete) {
    struct TRow {
        const char* name;
        std::function<void(TJobRun&)> spoil;
        const char* result;
        int exitCode;
        const char* message;
        const char* bootVersion; // null: not reached
        bool cardRead;
        int pagesWritten;
    };
    const TRow rows[] = {
        {"the second page fails to program", [](TJobRun& run) { run.setup.chip.faults.programErrorPage = 0xC0100; },
         "failed", 1, "Operation failed performing", "VER.4.21", true, 1},
        {"the card falls silent after its boot version",
         [](TJobRun& run) {
             run.line = [](const QString& kind, const QByteArray& reply) {
                 return kind == QLatin1String("status") ? TLineDelivery{} : TLineDelivery{{reply}};
             };
         },
         "link_error", 4, "No response", "VER.4.21", false, 0},
        {"the operator declines", [](TJobRun& run) { run.confirmAnswers = {false}; }, "refused", 3, "",
         nullptr, false, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TJobRun run(kRoutes[1]);
        row.spoil(run);
        const QJsonObject r = run.Run(okProgram);
        EXPECT_EQ(r["operation"], "program");
        EXPECT_EQ(r["result"], row.result);
        EXPECT_EQ(r["exit_code"], row.exitCode);
        EXPECT_TRUE(r["message"].toString().startsWith(QString::fromLatin1(row.message)))
            << qPrintable(r["message"].toString());
        EXPECT_EQ(r["boot_version"], row.bootVersion ? QJsonValue(row.bootVersion) : QJsonValue());
        EXPECT_EQ(r["card"].isObject(), row.cardRead);
        EXPECT_EQ(r["pages_written"], row.pagesWritten);
        EXPECT_EQ(r["file"].toObject()["sha256"], Sha256(run.fixture.hex));
        ExpectNoIdCode(QJsonDocument(r).toJson(QJsonDocument::Compact));
    }
}

// Each record is one line of JSON after those already there; a line a crash cut short stays as
// it was, and the next record starts a line of its own.
TEST(JobRecord, AppendingKeepsEveryRecordBefore) {
    for (const QByteArray& before : {QByteArray(), QByteArray("{\"job\":1}\n{\"job\":2}\n"),
                                     QByteArray("{\"job\":1}\n{\"job\":2,\"fi")}) {
        SCOPED_TRACE(before.constData());
        TTempFiles files;
        const QString log = before.isEmpty() ? files.Path(QStringLiteral("new.jsonl"))
                                             : files.Write(QStringLiteral("jobs.jsonl"), before);
        QString error;
        ASSERT_TRUE(AppendJobRecord(log, QJsonObject{{"job", 3}}, error)) << qPrintable(error);
        ASSERT_TRUE(AppendJobRecord(log, QJsonObject{{"job", 4}, {"message", "two\nlines"}}, error));
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.startsWith(before));
        QList<QByteArray> lines = text.mid(before.size()).split('\n');
        EXPECT_TRUE(lines.takeLast().isEmpty()) << "the log ends with a line end";
        if (!before.isEmpty() && !before.endsWith('\n')) {
            EXPECT_TRUE(lines.takeFirst().isEmpty()) << "the cut line is ended, not continued";
        }
        ASSERT_EQ(lines.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QJsonParseError parse{};
            const QJsonDocument doc = QJsonDocument::fromJson(lines[i], &parse);
            ASSERT_EQ(parse.error, QJsonParseError::NoError) << lines[i].constData();
            EXPECT_EQ(doc.object()["job"], 3 + i);
        }
    }
}

// A log that cannot be written says why, and never waits on what stands in its place.
TEST(JobRecord, ALogThatCannotBeWritten) {
    TTempFiles files;
    files.Write(QStringLiteral("file"), "x");
    const QString fifo = files.Path(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& log : {files.Path(QString()), files.Path(QStringLiteral("missing/jobs.jsonl")),
                               files.Path(QStringLiteral("file/jobs.jsonl")), fifo}) {
        SCOPED_TRACE(qPrintable(log));
        QString error;
        EXPECT_FALSE(AppendJobRecord(log, QJsonObject{{"job", 1}}, error));
        EXPECT_FALSE(error.isEmpty());
    }
}
