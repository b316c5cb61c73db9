// How an operation ended, and the exit code flashprog-cli gives for each ending; the job
// record carries the same code, so a log line and a scripted run read alike.
#pragma once

// How an operation ended, for callers that need more than the operator was told.
enum class TOperationOutcome {
    Completed,
    Failed,    // a wrong reply, retries exhausted, a verify mismatch
    Refused,   // refused or cancelled before anything was erased
    LinkError, // no usable interface, the port would not open, no response, the link was lost
};

enum TExitCode {
    exCompleted = 0,
    exFailed = 1,      // failed during the operation
    exUsageOrFile = 2, // usage error, or the file does not load cleanly
    exRefused = 3,     // refused or cancelled before anything was erased
    exLinkError = 4,   // no usable interface, port cannot be opened, no response
};

// The name of an exit code in flashprog-cli's results and in the job record.
constexpr const char* ExitCodeName(int exitCode) {
    constexpr const char* names[] = {"completed", "failed", "usage_or_file_error", "refused", "link_error"};
    return exitCode >= exCompleted && exitCode <= exLinkError ? names[exitCode] : "failed";
}

constexpr TExitCode ExitCodeOf(TOperationOutcome outcome) {
    switch (outcome) {
    case TOperationOutcome::Completed:
        return exCompleted;
    case TOperationOutcome::Failed:
        return exFailed;
    case TOperationOutcome::Refused:
        return exRefused;
    case TOperationOutcome::LinkError:
        break;
    }
    return exLinkError;
}
