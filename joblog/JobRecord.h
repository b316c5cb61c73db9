// The record of one job: which firmware went into which card, when, by whom and with what result,
// built once the operation has ended and appended to a log file as one JSON line. It never holds
// the ID code. The window writes it today; any front end that runs the engine can.
#pragma once

#include "bootloader/OperationOutcome.h"
#include "image/Compatibility.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class TBootLoader;
class TProgramFile;

// What a front end knows of an operation once OperationEnded has come.
struct TJobEnd {
    OperationKind kind = okProgram;
    TOperationOutcome outcome = TOperationOutcome::Failed;
    QDateTime started; // when the operator gave the command
    QDateTime ended;
    QString lastMessage;        // the message the operator was shown last
    bool simulatedCard = false; // a training run on a simulated card, not a panel's
};

// The record of the operation boot has just ended with file.
QJsonObject BuildJobRecord(const TProgramFile& file, const TBootLoader& boot, const TJobEnd& end);

// Appends record to the log at path as one line and forces it onto the disk before returning, so
// a crash or a power cut afterwards cannot take it, nor any record before it. False, with the
// reason in error, when it could not be written; the log is then as it was or has gained a line.
bool AppendJobRecord(const QString& path, const QJsonObject& record, QString& error);
// Whether records can be appended to the log at path (which is created, empty, when missing);
// false with the reason in error.
bool CanAppendJobRecords(const QString& path, QString& error);
