/*
 * Turns the flashsim command line into TSimOptions. Options are registered from the kRows table,
 * parsed by QCommandLineParser, and then checked group by group: mode and protocol, paths and
 * timeout, busy times, boot loader, base card and sub-system card settings, and finally the
 * faults. On any error a message goes to stderr and the call returns false with exitCode 2. Help
 * and version also return false, with exitCode 0, so the caller runs a session only on true.
 */
#include "sim/SimOptions.h"

#include "app/Version.h"
#include "image/HexText.h"

#include <QCommandLineParser>
#include <cstdio>

namespace {

const char* const kDescription =
    "A simulated card on a pseudo-terminal. Prints \"READY <slave path>\" when the program may\n"
    "open the slave, serves one session, and ends when the program closes the port after it\n"
    "has sent something (or at --timeout).\n\n"
    "Fault targets: KIND[@N] is the N-th reply of that kind (default 1, * for every one).\n"
    "Reply kinds: sync baud version status read check (boot loader), interrogate prepare boot\n"
    "(base card), detect password block flash (sub-system), any.";

// One row of the option table; a null valueName registers a flag that takes no value.
struct TOptionRow {
    const char* name;
    const char* valueName; // nullptr: a flag
    const char* help;
};

// Each row becomes one parser option in ParseSimOptions; the fault options listed in kFaultOptions
// are looked up there under the same names, so the two lists must spell them alike.
const TOptionRow kRows[] = {
    {"mode", "chip|basecard|subsys", "What the card is (default chip)."},
    {"protocol", "packet|fixed|none", "Sub-system protocol the card answers (default packet)."},
    {"link", "PATH", "Also make PATH a symbolic link to the slave."},
    {"dump", "FILE", "Write the final flash (1 MiB, address A at offset A) to FILE."},
    {"preload", "FILE", "Start with this raw flash image (at most 1 MiB, from address 0)."},
    {"log", "FILE", "Log every byte on the line with its time (- for stderr)."},
    {"timeout", "SECONDS", "End the session after this long (default: no limit)."},
    {"no-line-timing", nullptr, "Bytes take no time on the line."},
    {"fast-busy", nullptr, "Erase, program, prepare, block and flash times all 0."},
    {"erase-ms", "MS", "Erase all time (default 1500)."},
    {"program-ms", "MS", "Page program time (default 8)."},
    {"prepare-ms", "MS", "Base card readying the slave (default 300)."},
    {"block-ms", "MS", "Sub-system card writing a block (default 20)."},
    {"flash-ms", "MS", "Sub-system card rewriting its program (default 800)."},
    {"id-code", "HEX", "The 7-byte ID code the boot loader wants (default: the flash's ID code bytes)."},
    {"boot-version", "TEXT", "The boot loader's 8-character version (default VER.1.00)."},
    {"subsystems", "LIST",
     "Base card's answer: FIRST,COUNT[,PCB[,FLAGS[,NAME]]] (default 1,1), none, or c8."},
    {"not-commissioned", nullptr, "Base card refuses to prepare the slave (0x16)."},
    {"dil", "N", "Sub-system card's DIL switch number, 0-15 (default 0)."},
    {"password", "HEX", "Fixed-frame card's 5-byte password (default: any is taken)."},
    {"silent", nullptr, "Fault: never answer."},
    {"silent-from", "KIND[@N]", "Fault: answer nothing from this reply on."},
    {"drop", "KIND[@N]", "Fault: this reply is not sent."},
    {"corrupt", "KIND[@N][:INDEX]", "Fault: one byte of the reply inverted (default the middle one)."},
    {"wrong-echo", "KIND[@N]", "Fault: a wrong echo (sync, baud or boot)."},
    {"split", "KIND[@N][:PIECES[:MS]]", "Fault: the reply in pieces with pauses (default 3, 20 ms)."},
    {"stray", "KIND[@N][:HEX]", "Fault: stray bytes before the reply (default FF)."},
    {"surplus", "KIND[@N][:HEX]", "Fault: surplus bytes after the reply (default 00)."},
    {"unplug", "KIND[@N]", "Fault: the cable is pulled instead of this reply."},
    {"busy", "K[@erase|@ADDR]",
     "Fault: K status reads answer busy after the first page program (or the erase, or the page at ADDR)."},
    {"program-error", "ADDR", "Fault: programming the page at ADDR fails (status 0x90)."},
    {"erase-error", nullptr, "Fault: erase all fails (status 0xA0)."},
    {"check-mismatch", "N[@ADDR]",
     "Fault: N wrong check-data answers after the first page program (or the page at ADDR)."},
};

// Options whose values go to ParseFaultOption, each possibly given more than once; silent and
// erase-error are flags and are handled on their own.
const char* const kFaultOptions[] = {"silent-from", "drop",          "corrupt",       "wrong-echo",
                                     "split",       "stray",         "surplus",       "unplug",
                                     "busy",        "program-error", "check-mismatch"};

// Spaces are ignored and case does not matter, but exactly length bytes are required: "0a ff" with
// length 2 gives 0x0A 0xFF, and three digits fail.
bool ParseHex(const QString& text, int length, QByteArray& bytes) {
    const std::string hex = text.toUpper().remove(QLatin1Char(' ')).toStdString();
    if (hex.size() != static_cast<size_t>(2 * length) || !IsHexText(hex))
        return false;
    // bytes is cleared only after the text checks out, so on failure it keeps its old contents.
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.append(static_cast<char>(HexValue(std::string_view(hex).substr(i, 2))));
    return true;
}

bool ParseInt(const QString& text, int minimum, int maximum, int& value) {
    bool ok = false;
    // Base 0 lets a C prefix choose the base, so "0x10" reads as 16.
    const int v = text.toInt(&ok, 0);
    if (!ok || v < minimum || v > maximum)
        return false;
    value = v;
    return true;
}

// none and c8 choose fixed answers; otherwise FIRST and COUNT are required, and PCB, FLAGS and
// NAME are optional.
bool ParseSubSystems(const QString& text, TBaseCardSettings& card) {
    if (text == QLatin1String("none")) {
        card.reply = TBaseCardSettings::None;
        return true;
    }
    if (text == QLatin1String("c8")) {
        card.reply = TBaseCardSettings::C8;
        return true;
    }
    const QStringList parts = text.split(QLatin1Char(','));
    card.reply = TBaseCardSettings::List;
    // "1,1" sets the first number and the count to 1 and leaves pcbNo, flags and name as they
    // were.
    if (parts.size() < 2 || !ParseInt(parts[0], 0, 255, card.firstNumber) ||
        !ParseInt(parts[1], 0, 255, card.count))
        return false;
    if (parts.size() > 2 && !ParseInt(parts[2], 0, 0xFFFF, card.pcbNo))
        return false;
    if (parts.size() > 3 && !ParseInt(parts[3], 0, 255, card.flags))
        return false;
    // The name takes everything after the fourth comma, so "1,2,3,4,A,B" gives the name "A,B".
    if (parts.size() > 4)
        card.name = parts.mid(4).join(QLatin1Char(',')).toLatin1();
    return true;
}

bool Fail(const QString& message) {
    std::fprintf(stderr, "flashsim: %s\n", message.toLocal8Bit().constData());
    return false;
}

} // namespace

bool ParseSimOptions(const QStringList& arguments, TSimOptions& options, int& exitCode) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    parser.addOption(
        QCommandLineOption(QStringLiteral("version"), QStringLiteral("Print the version and end.")));
    for (const TOptionRow& row : kRows) {
        QCommandLineOption option(QString::fromLatin1(row.name), QString::fromLatin1(row.help));
        if (row.valueName)
            option.setValueName(QString::fromLatin1(row.valueName));
        parser.addOption(option);
    }
    // Every failure below keeps this usage code.
    exitCode = 2;
    if (!parser.parse(arguments))
        return Fail(parser.errorText());
    // Help and version return false with exit code 0, so the caller ends without running a
    // session.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        exitCode = 0;
        return false;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("%s\n", qPrintable(VersionLine(QStringLiteral("flashsim"))));
        exitCode = 0;
        return false;
    }
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    const auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)); };
    const auto isSet = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };

    // An absent --mode leaves options.mode as the caller set it; the same holds for --protocol
    // below.
    const QString mode = value("mode");
    if (mode == QLatin1String("basecard"))
        options.mode = TSimMode::BaseCard;
    else if (mode == QLatin1String("subsys"))
        options.mode = TSimMode::SubSystem;
    else if (!mode.isEmpty() && mode != QLatin1String("chip"))
        return Fail(QStringLiteral("--mode must be chip, basecard or subsys"));
    const QString protocol = value("protocol");
    if (protocol == QLatin1String("fixed"))
        options.protocol = TSubProtocol::Fixed;
    else if (protocol == QLatin1String("none"))
        options.protocol = TSubProtocol::None;
    else if (!protocol.isEmpty() && protocol != QLatin1String("packet"))
        return Fail(QStringLiteral("--protocol must be packet, fixed or none"));

    options.link = value("link");
    options.dump = value("dump");
    options.preload = value("preload");
    options.log = value("log");
    if (isSet("timeout")) {
        bool ok = false;
        options.timeoutSeconds = value("timeout").toDouble(&ok);
        // The timeout must be above 0 and at most 86400 seconds.
        if (!ok || options.timeoutSeconds <= 0 || options.timeoutSeconds > 86400)
            return Fail(QStringLiteral("--timeout takes a number of seconds above 0"));
    }
    options.lineTiming = !isSet("no-line-timing");

    struct TTimeOption {
        const char* name;
        int* target;
    };
    // Pointers into options, so the loop below fills the chip, base card and sub-system settings
    // in one pass.
    const TTimeOption times[] = {{"erase-ms", &options.chip.eraseMs},
                                 {"program-ms", &options.chip.programMs},
                                 {"prepare-ms", &options.baseCard.prepareMs},
                                 {"block-ms", &options.subSystem.blockMs},
                                 {"flash-ms", &options.subSystem.flashMs}};
    for (const TTimeOption& t : times) {
        // fast-busy zeroes each time first, and an explicit value then overrides it: --fast-busy
        // --erase-ms 100 gives an erase time of 100 and 0 for the rest.
        if (isSet("fast-busy"))
            *t.target = 0;
        if (isSet(t.name) && !ParseInt(value(t.name), 0, 600000, *t.target))
            return Fail(
                QStringLiteral("--%1 takes milliseconds from 0 to 600000").arg(QLatin1String(t.name)));
    }

    if (isSet("id-code")) {
        QByteArray id;
        if (!ParseHex(value("id-code"), kIdCodeLength, id))
            return Fail(QStringLiteral("--id-code takes 7 bytes as 14 hex digits"));
        // idCode holds a value only when --id-code is given; the kIdCodeLength parsed bytes are
        // copied into it.
        options.chip.idCode = TIdCode{};
        std::copy(id.begin(), id.end(), options.chip.idCode->begin());
    }
    if (isSet("boot-version"))
        options.chip.version = value("boot-version").toLatin1();
    if (isSet("subsystems") && !ParseSubSystems(value("subsystems"), options.baseCard))
        return Fail(QStringLiteral("--subsystems takes none, c8 or FIRST,COUNT[,PCB[,FLAGS[,NAME]]]"));
    // The base card counts as commissioned unless the flag is given.
    options.baseCard.commissioned = !isSet("not-commissioned");
    if (isSet("dil") && !ParseInt(value("dil"), 0, 15, options.subSystem.dilSwitch))
        return Fail(QStringLiteral("--dil takes 0 to 15"));
    // Without --password, the password setting stays as the caller had it.
    if (isSet("password") && !ParseHex(value("password"), 5, options.subSystem.password))
        return Fail(QStringLiteral("--password takes 5 bytes as 10 hex digits"));

    options.faults.silent = isSet("silent");
    options.faults.chip.eraseError = isSet("erase-error");
    for (const char* name : kFaultOptions) {
        // values returns every occurrence, so --drop status@1 --drop status@2 adds two faults.
        for (const QString& v : parser.values(QString::fromLatin1(name))) {
            QString error;
            if (!ParseFaultOption(QString::fromLatin1(name), v, options.faults, error))
                return Fail(QStringLiteral("--%1: %2").arg(QLatin1String(name), error));
        }
    }
    // Copied only after every fault option has been parsed, so the chip's copy includes whatever
    // ParseFaultOption put into faults.chip.
    options.chip.faults = options.faults.chip;
    exitCode = 0;
    return true;
}
