// The subcommands of flashprog-cli. Each takes the arguments after its own name and returns
// the process exit code.
#pragma once

#include "bootloader/OperationOutcome.h"

#include <QStringList>

int RunInfo(const QStringList& args);
int RunProgram(const QStringList& args);
int RunErase(const QStringList& args);
int RunRead(const QStringList& args);
int RunPorts(const QStringList& args);
int RunDoctor(const QStringList& args);
