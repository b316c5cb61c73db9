// One run of flashprog-cli program|erase|read against flashsim over a pseudo-terminal: the
// firmware file, the card's flash at the start, both programs' options; afterwards the exit
// code, every JSON event, the card's flash at the end and the line log.
#pragma once

#include "image/ProgramImage.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

struct TOperationSetup {
    QString command = QStringLiteral("program");
    ProgramImage file;
    std::optional<std::vector<uint8_t>> chip; // the flash at the start; none: blank
    QStringList cliArgs;                      // besides FILE, --port, --json and --baud
    QStringList simArgs;                      // besides the log, the dump and the preload
    bool answerYes = true;
    bool json = true;        // without it the run's progress and messages are only on stderr
    bool lineTiming = false; // with the card's real line and busy times
};

struct TOperationRun {
    int exitCode = -1;
    std::vector<QJsonObject> events;
    QByteArray err;
    QByteArray flash;
    QString log;

    std::vector<QJsonObject> OfType(const QString& type) const;
    QStringList Texts(const QString& type) const;
    QJsonObject Result() const;
};

TOperationRun RunOperation(const TOperationSetup& setup);

// The file's bytes as the card must hold them after programming: the image, 0xFF elsewhere.
QByteArray ImageBytes(const ProgramImage& image);
