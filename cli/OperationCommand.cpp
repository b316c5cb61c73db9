// flashprog-cli program|erase|read: runs one chip operation through the engine, as the window
// would, with the terminal as the operator.
#include "app/CommandLine.h"
#include "bootloader/BootLoader.h"
#include "cli/Commands.h"
#include "cli/TerminalUi.h"
#include "comms/FtdiDeviceLayer.h"
#include "comms/SerialPortBackend.h"
#include "comms/SerialUsbComms.h"
#include "comms/Settings.h"
#include "comms/SimLauncher.h"
#include "comms/UsbAdapterSearch.h"
#include "comms/UsbPortBackend.h"
#include "image/ProgramFile.h"

#include <QCoreApplication>
#include <QFileInfo>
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

const char* CommandName(OperationKind kind) {
    switch (kind) {
    case okErase:
        return "erase";
    case okReadInfo:
        return "read";
    default:
        return "program";
    }
}

int UsageError(OperationKind kind, const QString& why) {
    if (!why.isEmpty())
        std::fprintf(stderr, "flashprog-cli %s: %s\n", CommandName(kind), qPrintable(why));
    std::fprintf(stderr, "usage: flashprog-cli %s %s\n", CommandName(kind), kUsage);
    return exUsageOrFile;
}

// Empty error: parsed. The values' ranges are checked here, so nothing later has to.
QString ParseArgs(const QStringList& args, TOperationArgs& a) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--yes")) {
            a.yes = true;
        } else if (arg == QLatin1String("--json")) {
            a.json = true;
        } else if (arg == QLatin1String("--port") && hasValue) {
            a.port = args[++i];
        } else if (arg == QLatin1String("--baud") && hasValue) {
            const QString v = args[++i];
            a.baudIndex = v == QLatin1String("9600") ? 0 : v == QLatin1String("19200") ? 1 : v == QLatin1String("38400") ? 2 : -2;
            if (a.baudIndex == -2)
                return QStringLiteral("--baud takes 9600, 19200 or 38400");
        } else if (arg == QLatin1String("--id") && hasValue) {
            TCommandLineState cmd;
            ParseIdOption(args[++i], cmd);
            if (!cmd.idGiven)
                return QStringLiteral("--id takes seven pairs of upper-case hex digits, e.g. 4E4C4320323031");
            a.id = cmd.idBytes;
        } else if (arg == QLatin1String("--recovery-id") && hasValue) {
            a.recoveryId = args[++i].toInt();
            if (a.recoveryId != 1 && a.recoveryId != 2)
                return QStringLiteral("--recovery-id takes 1 or 2");
        } else if (arg == QLatin1String("--subsystem") && hasValue) {
            bool ok = false;
            a.subSystemEntry = args[++i].toInt(&ok);
            if (!ok || a.subSystemEntry < 1 || a.subSystemEntry > 255)
                return QStringLiteral("--subsystem takes the entry number shown in the list, from 1");
        } else if (!arg.startsWith(QLatin1String("--")) && a.fileName.isEmpty()) {
            a.fileName = arg;
        } else {
            return QStringLiteral("unexpected argument \"%1\"").arg(arg);
        }
    }
    return a.fileName.isEmpty() ? QStringLiteral("no firmware file given") : QString();
}

QString SimMode(const QString& port, const TProgramFile& file) {
    return port == kSimulatedPort ? SimCardMode(file.image.layout, file.fileInfo.programMode) : port.mid(4);
}

const char* OutcomeName(int exitCode) {
    static const char* const names[] = {"completed", "failed", "usage_or_file_error", "refused", "link_error"};
    return exitCode >= 0 && exitCode <= exLinkError ? names[exitCode] : "failed";
}

int Result(TTerminalUi& ui, OperationKind kind, int exitCode) {
    ui.Emit({{"type", "result"},
             {"operation", CommandName(kind)},
             {"outcome", OutcomeName(exitCode)},
             {"exit_code", exitCode},
             {"message", ui.lastMessage}});
    return exitCode;
}

int RunOperation(OperationKind kind, const QStringList& args) {
    TOperationArgs a;
    if (const QString why = ParseArgs(args, a); !why.isEmpty())
        return UsageError(kind, why);

    TTerminalUi ui;
    ui.assumeYes = a.yes;
    ui.quiet = a.json;
    ui.json = a.json;
    ui.recoveryId = a.recoveryId;
    ui.subSystemEntry = a.subSystemEntry;

    TProgramFile file(ui);
    file.OpenProgramFile(a.fileName, a.id);
    if (!file.LoadedCleanly()) {
        if (ui.messages.isEmpty())
            ui.ShowMessageForm(mkError, LoadStatusReport(file.image.status));
        return Result(ui, kind, exUsageOrFile);
    }
    if (file.image.layout == mlSubSystem && kind == okErase) {
        // A sub-system session always writes the file's program into the card.
        ui.ShowMessageForm(mkError, QStringLiteral("A sub-system card cannot be erased on its own; use program"));
        return Result(ui, kind, exUsageOrFile);
    }

    TLinkOptions link = StoredLinkOptions();
    // The window's "Simulated card", stored as the port, is the same as "--port sim".
    if (a.port.isEmpty() && link.port.Simulated())
        a.port = kSimulatedPort;
    TSimLauncher sim;
    if (a.port == QLatin1String("usb")) {
        link.usbOnly = true;
    } else if (a.port == kSimulatedPort || a.port.startsWith(QLatin1String("sim:"))) {
        const QString mode = SimMode(a.port, file);
        if (mode != QLatin1String("chip") && mode != QLatin1String("basecard") && mode != QLatin1String("subsys"))
            return UsageError(kind, QStringLiteral("--port sim takes sim, sim:chip, sim:basecard or sim:subsys"));
        QString error;
        // The simulated card already runs this firmware, as a card in for service does.
        if (!sim.StartAndWait(mode, file.image.bytes, error)) {
            ui.ShowMessageForm(mkError, error);
            return Result(ui, kind, exLinkError);
        }
        link.port.devicePath = sim.SlavePath();
        link.ignoreUsbPorts = true;
    } else if (!a.port.isEmpty()) {
        const QString upper = a.port.toUpper();
        bool isNumber = false;
        const int number = upper.mid(3).toInt(&isNumber);
        if (upper.startsWith(QLatin1String("COM")) && isNumber && number > 0 && !QFileInfo::exists(a.port))
            link.port.comPort = number;
        else
            link.port.devicePath = a.port;
        link.ignoreUsbPorts = true;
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

int RunProgram(const QStringList& args) {
    return RunOperation(okProgram, args);
}

int RunErase(const QStringList& args) {
    return RunOperation(okErase, args);
}

int RunRead(const QStringList& args) {
    return RunOperation(okReadInfo, args);
}
