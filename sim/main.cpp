// flashsim: a simulated card on a pseudo-terminal for tests, demonstrations and training.
#include "sim/Session.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "flashsim: %s\n", message.toLocal8Bit().constData());
    return seError;
}

const char* Ending(TSimExit how) {
    switch (how) {
    case seSessionEnded:
        return "session ended";
    case seTimeout:
        return "time-out, session not ended by the program";
    case seStopped:
        return "stopped";
    case seError:
    case seUsage:
        break;
    }
    return "failed";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TSimOptions options;
    int exitCode = 0;
    // Help, version or the error message has already been printed; the exit code from parsing is
    // returned as it is.
    if (!ParseSimOptions(app.arguments(), options, exitCode))
        return exitCode;

    // A blank flash is used unless a preload file is named, and a failed load ends the program
    // before any terminal is opened.
    TSimFlash flash = BlankFlash();
    QString error;
    if (!options.preload.isEmpty() && !LoadRawFlash(options.preload, flash, error))
        return Fail(error);

    TSession session(options, flash);
    if (!session.Open(error))
        return Fail(error);
    // The READY line with the terminal's path is flushed at once, so a reader on stdout sees it
    // before Run starts.
    std::printf("READY %s\n", session.SlavePath().toLocal8Bit().constData());
    std::fflush(stdout);

    const TSimExit how = session.Run();
    std::fprintf(stderr, "flashsim: %s\n", Ending(how));
    // The flash is dumped after any ending, time-outs included, and a failed dump replaces the
    // session's exit code with the error code.
    if (!options.dump.isEmpty() && !SaveFlash(options.dump, flash, error))
        return Fail(error);
    return how;
}
