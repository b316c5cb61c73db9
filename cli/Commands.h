// The subcommands of flashprog-cli. Each takes the arguments after its own name, parsed
// against its options, and returns the process exit code.
#pragma once

#include "bootloader/OperationOutcome.h"
#include "cli/CommandArgs.h"

#include <QStringList>

int RunInfo(const TCommandArgs& args);
int RunProgram(const TCommandArgs& args);
int RunErase(const TCommandArgs& args);
int RunRead(const TCommandArgs& args);
int RunPorts(const TCommandArgs& args);
int RunDoctor(const TCommandArgs& args);
