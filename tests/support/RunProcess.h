// Runs a program to completion for a test and hands back what it printed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Fails the calling test (and returns exitCode -1) when the program cannot be started or
// does not end within timeoutMs.
TProcessResult RunProcess(const QString& program, const QStringList& args, int timeoutMs = 60000);
