// flashprog-cli: the programmer's engine in a terminal, for scripts, unattended use and tests.
#include <cstdio>

#include <QCoreApplication>

#include "cli/Commands.h"

namespace {

struct TCommand {
    const char* name;
    int (*run)(const QStringList&);
    const char* usage;
};

const TCommand kCommands[] = {
    {"info", RunInfo, "info FILE [--json] [--id HEX]   load and check a firmware file"},
    {"program", RunProgram, "program FILE [OPTIONS]   program the file into a card"},
    {"erase", RunErase, "erase FILE [OPTIONS]   erase the card the file is for"},
    {"read", RunRead, "read FILE [OPTIONS]   read the card's product information beside the file's"},
    {"ports", RunPorts, "ports [--json]   the serial ports and the kit's USB adapters"},
    {"doctor", RunDoctor, "doctor [--port PATH] [--json]   check this machine for what stops a serial flash"},
};

int Usage() {
    std::fprintf(stderr, "usage: flashprog-cli COMMAND ...\n");
    for (const TCommand& c : kCommands)
        std::fprintf(stderr, "  %s\n", c.usage);
    std::fprintf(stderr, "OPTIONS: [--port PORT] [--baud 9600|19200|38400] [--id HEX] [--recovery-id 1|2]\n"
                         "         [--subsystem N] [--yes] [--json]\n"
                         "PORT: a device path, COMn, usb, sim, sim:chip, sim:basecard or sim:subsys\n");
    return exUsageOrFile;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Flash Programmer"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString name = args.takeFirst();
    for (const TCommand& c : kCommands)
        if (name == QLatin1String(c.name))
            return c.run(args);
    return Usage();
}
