// The subcommands of flashprog-cli. Each takes the arguments after its own name and returns
// the process exit code.
#pragma once

#include <QStringList>

enum TExitCode {
    exCompleted = 0,
    exFailed = 1,       // failed during the operation
    exUsageOrFile = 2,  // usage error, or the file does not load cleanly
    exRefused = 3,      // refused or cancelled before anything was erased
    exLinkError = 4,    // no usable interface, port cannot be opened, no response
};

int RunInfo(const QStringList& args);
int RunProgram(const QStringList& args);
int RunErase(const QStringList& args);
int RunRead(const QStringList& args);
int RunPorts(const QStringList& args);
int RunDoctor(const QStringList& args);
