/*
 * Reads the program's arguments. StartActionOf uses the first argument to choose between opening
 * the window, printing the version and printing help. ParseCommandLine scans the later arguments
 * for the ID and calibration options and stores them in a TCommandLineState. ParseIdOption turns
 * seven two-digit hex pairs into bytes and texts, and ParseCalOption keeps a file name only when
 * that file exists.
 */
#include "app/CommandLine.h"

#include <QFileInfo>

#include "image/HexText.h"

TStartAction StartActionOf(const QStringList& parameters) {
    if (parameters.isEmpty())
        return TStartAction::Window;
    if (parameters[0] == QLatin1String("--version"))
        return TStartAction::Version;
    if (parameters[0] == QLatin1String("--help") || parameters[0] == QLatin1String("-h"))
        return TStartAction::Help;
    return TStartAction::Window;
}

QString WindowUsage() {
    return QStringLiteral(
        "usage: flashprog [FILE [-IDHEX] [-CALFILE]]\n"
        "       flashprog --version | --help\n"
        "Opens the flash programmer's window, loading FILE (Intel HEX, or a raw image whose\n"
        "name ends in \"bin\") at once when given.\n"
        "  -IDHEX    the boot loader's ID code for FILE: seven pairs of upper-case hex digits,\n"
        "            with or without blanks between them (quote it then)\n"
        "  -CALFILE  a calibration file\n");
}

void ResetCommandLineState(TCommandLineState& state) { state = TCommandLineState{}; }

void ParseCommandLine(const QStringList& parameters, TCommandLineState& state) {
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const QString upper = parameters[i].toUpper();
        // The match is case-insensitive and may fall anywhere in the argument; ID is tested first,
        // so an argument holding both "-ID" and "-CAL" is read as an ID.
        if (upper.contains(QStringLiteral("-ID")))
            ParseIdOption(parameters[i], state);
        else if (upper.contains(QStringLiteral("-CAL")))
            ParseCalOption(parameters[i], state);
    }
}

void ParseIdOption(const QString& text, TCommandLineState& state) {
    state.idGiven = true;
    QString rest = QString(text).remove(QStringLiteral("-ID"), Qt::CaseInsensitive).trimmed();
    for (size_t i = 0; i < state.idBytes.size(); ++i) {
        // Removing every "-ID", in any case, leaves only the pairs; this trim at each step drops
        // blanks between pairs, so "0A 1B" and "0A1B" read the same.
        rest = rest.trimmed();
        // For example, "-ID 0A1B" yields two pairs and then an empty rest at the third step, so
        // idGiven ends false; the bytes already stored stay in the state.
        if (rest.size() < 2) {
            state.idGiven = false;
        } else if (state.idGiven) {
            const QByteArray pair = rest.left(2).toLatin1();
            // IsHexText sees only the Latin-1 bytes, so both original characters must also be
            // ASCII.
            if (IsHexText(std::string_view(pair.constData(), 2)) && rest[0].unicode() < 128 &&
                rest[1].unicode() < 128) {
                state.idTexts[i] = rest.left(2);
                state.idBytes[i] = static_cast<uint8_t>(HexValue(std::string_view(pair.constData(), 2)));
            } else {
                state.idGiven = false;
            }
        }
        rest = rest.mid(2);
    }
}

void ParseCalOption(const QString& text, TCommandLineState& state) {
    const QString name = QString(text).remove(QStringLiteral("-CAL"), Qt::CaseInsensitive).trimmed();
    // A relative name is checked against the current working directory.
    if (!name.isEmpty() && QFileInfo::exists(name)) {
        state.calGiven = true;
        state.calFileName = name;
    }
}
