// The subcommands of flashprog-cli. Each takes the arguments after its own name, parsed
// against its options, and returns the process exit code.
#pragma once

#include "cli/CommandArgs.h"

enum TExitCode {
    exCompleted = 0,
    exFailed = 1,       // failed during the operation
    exUsageOrFile = 2,  // usage error, or the file does not load cleanly
    exRefused = 3,      // refused or cancelled before anything was erased
    exLinkError = 4,    // no usable interface, port cannot be opened, no response
};

int RunInfo(const TCommandArgs& args);
int RunProgram(const TCommandArgs& args);
int RunErase(const TCommandArgs& args);
int RunRead(const TCommandArgs& args);
int RunPorts(const TCommandArgs& args);
int RunDoctor(const TCommandArgs& args);
