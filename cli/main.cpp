// flashprog-cli: the programmer's engine in a terminal, for scripts, unattended use and tests.
#include "app/Version.h"
#include "cli/Commands.h"

#include <QCoreApplication>
#include <cctype>
#include <cstdio>

namespace {

// Shared by program, erase and read, so all three commands accept the same options and print the
// same option help.
const TOptionRow kOperationOptions[] = {
    {"port", "PORT",
     "the link: a device path, COMn, usb (the kit's adapter), usb:LOCATION (one of several, as ports "
     "lists them), or a simulated card: sim (the one the file is for), sim:chip, sim:basecard, sim:subsys "
     "(default: the kit's adapter when one is found, else the stored port). Given up to 16 times, a card "
     "on each port, all at once"},
    {"baud", "9600|19200|38400", "the boot loader's speed (default: the stored one)"},
    {"id", "HEX", "the chip's ID code: seven pairs of upper-case hex digits"},
    {"recovery-id", "1|2", "use recovery ID code 1 (seven FF bytes) or 2 (seven 00 bytes)"},
    {"subsystem", "N", "the sub-system to program, by its number in the base card's list"},
    {"yes", nullptr, "answer every confirmation with yes"},
    {"json", nullptr, "a JSON report on standard output instead of the progress"},
    {"log", "FILE", "append the record of each card's job to FILE, one JSON line a card"},
};
const TOptionRow kInfoOptions[] = {
    {"json", nullptr, "the report as JSON"},
    {"id", "HEX", "the ID code to use instead of the image's own"},
};
const TOptionRow kPortsOptions[] = {
    {"json", nullptr, "the list as JSON"},
};
const TOptionRow kDoctorOptions[] = {
    {"port", "PATH", "also check this port"},
    {"json", nullptr, "the findings as JSON"},
    {"root", "DIR", "read /proc, /sys, /dev and /etc below DIR instead"},
};

// One row of the command table: main matches the first argument against name, parses the remaining
// arguments against options, and hands them to run; usage and summary appear in the general help.
struct TCommand {
    const char* name;
    int (*run)(const TCommandArgs&);
    const char* usage; // after the program's name
    const char* summary;
    std::span<const TOptionRow> options;
};

const TCommand kCommands[] = {
    {"info", RunInfo, "info FILE [--json] [--id HEX]", "load and check a firmware file", kInfoOptions},
    {"program", RunProgram, "program FILE [OPTIONS]", "program the file into a card", kOperationOptions},
    {"erase", RunErase, "erase FILE [OPTIONS]", "erase the card the file is for", kOperationOptions},
    {"read", RunRead, "read FILE [OPTIONS]", "read the card's product information beside the file's",
     kOperationOptions},
    {"ports", RunPorts, "ports [--json]", "the serial ports and the kit's USB adapters", kPortsOptions},
    {"doctor", RunDoctor, "doctor [--port PATH] [--json] [--root DIR]",
     "check this machine for what stops a serial flash", kDoctorOptions},
};

void PrintUsage(FILE* out) {
    std::fprintf(out, "usage: flashprog-cli COMMAND [ARGS...]\n"
                      "       flashprog-cli --version | --help\n"
                      "Commands:\n");
    for (const TCommand& c : kCommands)
        std::fprintf(out, "  %s\n      %s\n", c.usage, c.summary);
    std::fprintf(out, "\"flashprog-cli COMMAND --help\" describes a command and its options.\n");
}

int PrintCommandHelp(const TCommand& c, const TCommandArgs& args) {
    // The summary is printed as a sentence, first letter upper-cased and a full stop added, so
    // "load and check a firmware file" becomes "Load and check a firmware file." before the option
    // help.
    std::printf("usage: flashprog-cli %s\n%c%s.\n%s", c.usage, std::toupper(c.summary[0]), c.summary + 1,
                qPrintable(args.OptionsHelp()));
    return exCompleted;
}

bool IsHelp(const QString& arg) {
    return arg == QLatin1String("-h") || arg == QLatin1String("--help");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Flash Programmer"));
    // mid(1) drops the program's own path, so args holds just the command name and its arguments.
    QStringList args = QCoreApplication::arguments().mid(1);
    // With no command, usage goes to stderr with the usage exit code; when asked for with --help
    // it goes to stdout and counts as completed.
    if (args.isEmpty()) {
        PrintUsage(stderr);
        return exUsageOrFile;
    }
    // takeFirst removes the command name so that TCommandArgs sees only that command's own
    // arguments.
    const QString name = args.takeFirst();
    if (IsHelp(name)) {
        PrintUsage(stdout);
        return exCompleted;
    }
    if (name == QLatin1String("--version")) {
        std::printf("%s\n", qPrintable(VersionLine(QStringLiteral("flashprog-cli"))));
        return exCompleted;
    }
    // Commands are matched by exact name in table order; help for one command is decided from its
    // parsed arguments rather than by IsHelp.
    for (const TCommand& c : kCommands) {
        if (name != QLatin1String(c.name))
            continue;
        const TCommandArgs parsed(c.options, args);
        if (parsed.HelpAsked())
            return PrintCommandHelp(c, parsed);
        // The command's own return value becomes the process's exit code.
        return c.run(parsed);
    }
    // Any first argument that is not a command, --help or --version ends up here, including an
    // option written before the command.
    std::fprintf(stderr, "flashprog-cli: unknown command \"%s\"\n", qPrintable(name));
    PrintUsage(stderr);
    return exUsageOrFile;
}
