// flashprog-cli program|erase|read: runs one chip operation through the engine, as the window
// would, with the terminal as the operator; given several ports, on a card at each, all at once.
#include "app/CommandLine.h"
#include "cli/CardBoard.h"
#include "cli/CardRun.h"
#include "cli/Commands.h"
#include "cli/PortArgument.h"
#include "cli/TerminalUi.h"
#include "comms/Settings.h"
#include "joblog/JobRecord.h"
#include "operator/LoadReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char* const kUsage = "FILE [--port PORT]... [--baud 9600|19200|38400] [--id HEX] [--recovery-id 1|2] "
                           "[--subsystem N] [--yes] [--json] [--log FILE]";

// More lines than a tray of cards needs would only share one event loop more thinly.
constexpr int kMaxCards = 16;

struct TOperationArgs {
    QString fileName;
    QStringList ports;
    QString logPath;
    int baudIndex = -1; // -1: the stored speed
    std::optional<TIdCode> id;
    int recoveryId = 0;
    int subSystemEntry = 0;
    bool yes = false;
    bool json = false;
};
int UsageError(OperationKind kind, const QString& why) {
    if (!why.isEmpty())
        std::fprintf(stderr, "flashprog-cli %s: %s\n", OperationName(kind), qPrintable(why));
    std::fprintf(stderr, "usage: flashprog-cli %s %s\n", OperationName(kind), kUsage);
    return exUsageOrFile;
}

// Empty error: parsed. The values' ranges are checked here, so nothing later has to; of an
// option given twice, each value is checked and the last one counts.
QString ParseArgs(const TCommandArgs& args, TOperationArgs& a) {
    const QStringList files = args.Positional();
    if (!args.Unexpected().isEmpty() || files.size() > 1)
        return QStringLiteral("unexpected argument \"%1\"")
            .arg(args.Unexpected().isEmpty() ? files[1] : args.Unexpected());
    a.fileName = files.value(0);
    a.yes = args.IsSet("yes");
    a.json = args.IsSet("json");
    a.ports = args.Values("port");
    if (a.ports.size() > kMaxCards)
        return QStringLiteral("--port takes at most %1 cards").arg(kMaxCards);
    for (const QString& port : a.ports)
        // Each "sim" is a card of its own; any other port leads to one card only.
        if (port != kSimulatedPort && !port.startsWith(QLatin1String("sim:")) && a.ports.count(port) > 1)
            return QStringLiteral("--port %1 is given twice").arg(port);
    if (const QStringList logs = args.Values("log"); !logs.isEmpty())
        a.logPath = QDir::current().absoluteFilePath(logs.last());
    for (const QString& v : args.Values("baud")) {
        a.baudIndex = v == QLatin1String("9600")    ? 0
                      : v == QLatin1String("19200") ? 1
                      : v == QLatin1String("38400") ? 2
                                                    : -2;
        if (a.baudIndex == -2)
            return QStringLiteral("--baud takes 9600, 19200 or 38400");
    }
    for (const QString& v : args.Values("id")) {
        TCommandLineState cmd;
        ParseIdOption(v, cmd);
        if (!cmd.idGiven)
            return QStringLiteral("--id takes seven pairs of upper-case hex digits, e.g. 4E4C4320323031");
        a.id = cmd.idBytes;
    }
    for (const QString& v : args.Values("recovery-id")) {
        a.recoveryId = v.toInt();
        if (a.recoveryId != 1 && a.recoveryId != 2)
            return QStringLiteral("--recovery-id takes 1 or 2");
    }
    for (const QString& v : args.Values("subsystem")) {
        bool ok = false;
        a.subSystemEntry = v.toInt(&ok);
        if (!ok || a.subSystemEntry < 1 || a.subSystemEntry > 255)
            return QStringLiteral("--subsystem takes the entry number shown in the list, from 1");
    }
    return a.fileName.isEmpty() ? QStringLiteral("no firmware file given") : QString();
}

int Result(TTerminalUi& ui, OperationKind kind, int exitCode) {
    ui.Emit({{"type", "result"},
             {"operation", OperationName(kind)},
             {"outcome", ExitCodeName(exitCode)},
             {"exit_code", exitCode},
             {"message", ui.lastMessage}});
    return exitCode;
}

// What a card's port argument is called in its lines, events and row of the summary: as
// given, with a number after a "sim" given more than once.
QStringList CardLabels(const QStringList& ports) {
    QStringList labels;
    for (int i = 0; i < ports.size(); ++i)
        labels << (ports.count(ports[i]) > 1
                       ? QStringLiteral("%1#%2").arg(ports[i]).arg(ports.mid(0, i + 1).count(ports[i]))
                       : ports[i]);
    return labels;
}

// One row a card, in the order given; the exit code is the first card's that did not complete.
// labelWidth: that of the longest card label.
int Summary(TTerminalUi& ui, OperationKind kind, const std::vector<std::unique_ptr<TCardRun>>& cards,
            qsizetype labelWidth) {
    int exitCode = exCompleted;
    QJsonArray rows;
    const qsizetype width = std::max<qsizetype>(labelWidth, 4);
    QString table =
        QStringLiteral("%1  %2  %3  %4  %5\n")
            .arg(QStringLiteral("Card").leftJustified(width), QStringLiteral("Result").leftJustified(9),
                 QStringLiteral("   Written"), QStringLiteral(" Time"), QStringLiteral("Message"));
    for (const auto& card : cards) {
        const TJobEnd& end = *card->End();
        const int code = ExitCodeOf(end.outcome);
        if (exitCode == exCompleted)
            exitCode = code;
        // A sub-system card is written a block at a time.
        const bool blocks = card->File().image.layout == mlSubSystem;
        const TOperationFacts& facts = card->Engine().Facts();
        const int written = blocks ? facts.blocksWritten : facts.pagesWritten;
        const qint64 ms = end.started.msecsTo(end.ended);
        QJsonObject row{{"card", card->ui.card},
                        {"outcome", ExitCodeName(code)},
                        {"exit_code", code},
                        {"message", end.lastMessage},
                        {"duration_ms", ms}};
        row.insert(QLatin1String(blocks ? "blocks_written" : "pages_written"), written);
        rows.append(row);
        table += QStringLiteral("%1  %2  %3  %4  %5\n")
                     .arg(card->ui.card.leftJustified(width),
                          QString::fromLatin1(ExitCodeName(code)).leftJustified(9))
                     .arg(QStringLiteral("%1 %2").arg(written).arg(blocks ? "blocks" : "pages"), 10)
                     .arg(MinutesSeconds((ms + 500) / 1000), 5)
                     .arg(end.lastMessage.simplified());
    }
    ui.Emit(
        {{"type", "summary"}, {"operation", OperationName(kind)}, {"exit_code", exitCode}, {"cards", rows}});
    if (!ui.json) {
        std::printf("%s", qPrintable(table));
        std::fflush(stdout);
    }
    return exitCode;
}

// Written as each card ends, so that a crash later cannot take this card's record. A log that
// cannot be written is told once and changes no card's result.
void RecordJob(const TCardRun& card, const QString& logPath, TTerminalUi& ui, bool& failureTold) {
    QString error;
    if (AppendJobRecord(logPath, BuildJobRecord(card.File(), card.Engine(), *card.End()), error) ||
        std::exchange(failureTold, true))
        return;
    ui.ShowMessageForm(mkError, QStringLiteral("The job log could not be written: %1: %2\n"
                                               "The operation's result is not affected.")
                                    .arg(logPath, error));
}

int RunOperation(OperationKind kind, const TCommandArgs& args) {
    TOperationArgs a;
    if (const QString why = ParseArgs(args, a); !why.isEmpty())
        return UsageError(kind, why);

    TTerminalUi ui;
    ui.assumeYes = a.yes;
    ui.quiet = a.json;
    ui.json = a.json;

    TProgramFile file;
    const TLoadResult loaded = file.OpenProgramFile(a.fileName, a.id);
    TellLoadMessages(loaded.messages, ui);
    if (!file.LoadedCleanly()) {
        // The window says nothing of a missing file or an unknown layout; a terminal must.
        if (loaded.messages.isEmpty())
            ui.ShowMessageForm(mkError, LoadStatusReport(loaded.status));
        return Result(ui, kind, exUsageOrFile);
    }
    if (file.image.layout == mlSubSystem && kind == okErase) {
        // A sub-system session always writes the file's program into the card.
        ui.ShowMessageForm(mkError, QStringLiteral("A sub-system card cannot be erased on its own; use program"));
        return Result(ui, kind, exUsageOrFile);
    }
    // Before any card is touched: a job that could not be recorded is not started.
    if (QString error; !a.logPath.isEmpty() && !CanAppendJobRecords(a.logPath, error)) {
        ui.ShowMessageForm(mkError,
                           QStringLiteral("The job log cannot be written: %1: %2").arg(a.logPath, error));
        return Result(ui, kind, exUsageOrFile);
    }

    TLinkOptions link = StoredLinkOptions();
    if (a.baudIndex >= 0)
        link.baudIndex = a.baudIndex;
    const QStringList ports = a.ports.isEmpty() ? QStringList{QString()} : a.ports;
    const bool several = ports.size() > 1;
    const QStringList labels = CardLabels(ports);
    qsizetype width = 0;
    for (const QString& label : labels)
        width = std::max(width, label.size());
    // Questions are put once for all the cards, and read while the cards already going go on.
    const auto answers = std::make_shared<TAnswerBook>(several);
    ui.answers = answers;
    std::unique_ptr<TCardBoard> board;
    if (several && !a.json && isatty(STDERR_FILENO))
        board = std::make_unique<TCardBoard>(static_cast<int>(ports.size()));
    ui.place.board = board.get();

    std::vector<std::unique_ptr<TCardRun>> cards;
    for (int i = 0; i < ports.size(); ++i) {
        const TPortArgument port = ResolvePortArgument(ports[i], link.port, file);
        if (!port.error.isEmpty())
            return UsageError(kind, port.error);
        auto card = std::make_unique<TCardRun>(kind, file, port, link);
        TTerminalUi& cardUi = card->ui;
        cardUi.assumeYes = a.yes;
        cardUi.quiet = a.json;
        cardUi.json = a.json;
        cardUi.recoveryId = a.recoveryId;
        cardUi.subSystemEntry = a.subSystemEntry;
        cardUi.answers = answers;
        if (several) {
            cardUi.card = labels[i];
            cardUi.place = {labels[i].leftJustified(width) + QStringLiteral("  "), board.get(), i};
            cardUi.allCards = QStringLiteral("All %1 cards: ").arg(ports.size());
        }
        cards.push_back(std::move(card));
    }

    int running = 0;
    bool logFailureTold = false;
    for (const auto& card : cards) {
        QObject::connect(card.get(), &TCardRun::Ended, card.get(), [&, c = card.get()] {
            if (!a.logPath.isEmpty())
                RecordJob(*c, a.logPath, ui, logFailureTold);
            if (board)
                board->SetRow(c->ui.place.row,
                              c->ui.place.prefix +
                                  QString::fromLatin1(ExitCodeName(ExitCodeOf(c->Outcome()))) +
                                  QStringLiteral(": ") + c->End()->lastMessage.simplified());
            if (--running == 0)
                QCoreApplication::exit(0);
        });
        ++running;
    }
    for (const auto& card : cards)
        card->Prepare();
    TOperationRequest request;
    request.commandLineId = a.id;
    request.useRecoveryIdCode = a.recoveryId != 0;
    for (const auto& card : cards)
        card->Start(request);
    if (running > 0)
        QCoreApplication::exec();
    for (const auto& card : cards)
        card->ClosePort();
    if (!several) {
        TCardRun& card = *cards.front();
        return Result(card.ui, kind, ExitCodeOf(card.Outcome()));
    }
    for (const auto& card : cards)
        Result(card->ui, kind, ExitCodeOf(card->Outcome()));
    return Summary(ui, kind, cards, width);
}

} // namespace

int RunProgram(const TCommandArgs& args) {
    return RunOperation(okProgram, args);
}

int RunErase(const TCommandArgs& args) {
    return RunOperation(okErase, args);
}

int RunRead(const TCommandArgs& args) {
    return RunOperation(okReadInfo, args);
}
