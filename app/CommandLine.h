// The program's command line: a firmware file, then optionally "-ID" with seven hex pairs
// (the boot loader's ID code) and "-CAL" with a calibration file name.
#pragma once

#include <array>
#include <cstdint>

#include <QString>
#include <QStringList>

struct TCommandLineState {
    bool idGiven = false;
    std::array<uint8_t, 7> idBytes{};
    std::array<QString, 7> idTexts;
    bool calGiven = false;
    QString calFileName;
};

// --version and --help are taken only in the first place, where the file name stands; anything
// else starts the window, so every positional command line means what it always did.
enum class TStartAction { Window, Version, Help };
TStartAction StartActionOf(const QStringList& parameters);
QString WindowUsage();

void ResetCommandLineState(TCommandLineState& state);
// parameters[0] is the program file; later ones are options, anything else is ignored.
void ParseCommandLine(const QStringList& parameters, TCommandLineState& state);
// A malformed code leaves idGiven false, so the image's own code is used.
void ParseIdOption(const QString& text, TCommandLineState& state);
// Only a file that exists is taken.
void ParseCalOption(const QString& text, TCommandLineState& state);
