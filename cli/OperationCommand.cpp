// flashprog-cli program|erase|read: runs one chip operation through the engine, as the window
// would, with the terminal as the operator.
#include "app/CommandLine.h"
#include "bootloader/BootLoader.h"
#include "cli/Commands.h"
#include "cli/PortArgument.h"
#include "cli/TerminalUi.h"
#include "comms/FtdiDeviceLayer.h"
#include "comms/SerialPortBackend.h"
#include "comms/SerialUsbComms.h"
#include "comms/Settings.h"
#include "comms/SimLauncher.h"
#include "comms/UsbAdapterSearch.h"
#include "comms/UsbPortBackend.h"
#include "image/ProgramFile.h"
#include "operator/LoadReport.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <cstdio>
#include <memory>

namespace {

const char* const kUsage = "FILE [--port PORT] [--baud 9600|19200|38400] [--id HEX] [--recovery-id 1|2] "
                           "[--subsystem N] [--yes] [--json]";

struct TOperationArgs {
    QString fileName;
    QString port;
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
    a.port = args.Value("port");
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

const char* OutcomeName(int exitCode) {
    static const char* const names[] = {"completed", "failed", "usage_or_file_error", "refused", "link_error"};
    return exitCode >= 0 && exitCode <= exLinkError ? names[exitCode] : "failed";
}

int Result(TTerminalUi& ui, OperationKind kind, int exitCode) {
    ui.Emit({{"type", "result"},
             {"operation", OperationName(kind)},
             {"outcome", OutcomeName(exitCode)},
             {"exit_code", exitCode},
             {"message", ui.lastMessage}});
    return exitCode;
}

int RunOperation(OperationKind kind, const TCommandArgs& args) {
    TOperationArgs a;
    if (const QString why = ParseArgs(args, a); !why.isEmpty())
        return UsageError(kind, why);

    TTerminalUi ui;
    ui.assumeYes = a.yes;
    ui.quiet = a.json;
    ui.json = a.json;
    ui.recoveryId = a.recoveryId;
    ui.subSystemEntry = a.subSystemEntry;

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

    TLinkOptions link = StoredLinkOptions();
    const TPortArgument port = ResolvePortArgument(a.port, link.port, file);
    if (!port.error.isEmpty())
        return UsageError(kind, port.error);
    TSimLauncher sim;
    switch (port.kind) {
    case TPortArgumentKind::Default:
        break;
    case TPortArgumentKind::Usb:
        link.usbOnly = true;
        break;
    case TPortArgumentKind::Sim: {
        QString error;
        // The simulated card already runs this firmware, as a card in for service does.
        if (!sim.StartAndWait(port.simMode, file.image.bytes, error)) {
            ui.ShowMessageForm(mkError, error);
            return Result(ui, kind, exLinkError);
        }
        link.port.devicePath = sim.SlavePath();
        link.ignoreUsbPorts = true;
        break;
    }
    case TPortArgumentKind::Com:
        // A stored device path would be opened instead of the number.
        link.port = {port.comNumber, QString()};
        link.ignoreUsbPorts = true;
        break;
    case TPortArgumentKind::Path:
        link.port.devicePath = port.path;
        link.ignoreUsbPorts = true;
        break;
    }
    if (a.baudIndex >= 0)
        link.baudIndex = a.baudIndex;

    // The adapter library is only touched when the adapter may be used.
    std::unique_ptr<TFtdiDeviceLayer> usbLayer;
    std::unique_ptr<TUsbPortBackend> usbPort;
    if (!link.ignoreUsbPorts) {
        usbLayer = std::make_unique<TFtdiDeviceLayer>(kKitVendorId, kKitProductId);
        usbPort = std::make_unique<TUsbPortBackend>(*usbLayer, ui);
    }
    TSerialPortBackend serialPort;
    TSerialUsbComms comms(&serialPort, usbPort.get());
    TBootLoader boot(file, comms, ui, ui);
    TOperationRequest request;
    request.link = link;
    request.commandLineId = a.id;
    request.useRecoveryIdCode = a.recoveryId != 0;

    std::optional<TOperationOutcome> outcome;
    QObject::connect(&boot, &TBootLoader::StepEntered, [&ui](int step) {
        ui.Emit({{"type", "step"}, {"step", step}, {"name", QString::fromLatin1(StepRow(step)->name)}});
    });
    QObject::connect(&boot, &TBootLoader::OperationEnded, [&outcome](TOperationOutcome how) {
        outcome = how;
        QCoreApplication::exit(0);
    });
    // A sub-system card takes blocks whose size depends on the protocol it turns out to speak.
    if (file.image.layout == mlSubSystem)
        ui.ShowProgressOnStderr(QStringLiteral("block"), 0);
    else
        ui.ShowProgressOnStderr(QStringLiteral("page"), kPageSize);
    boot.Run(kind, request);
    if (!outcome)
        QCoreApplication::exec();
    comms.SelectPort(pkNone);
    return Result(ui, kind, ExitCodeOf(outcome.value_or(TOperationOutcome::Failed)));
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
