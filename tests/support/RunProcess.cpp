/*
 * Starts the program, closes its input so a program that reads it sees end of file, waits up to
 * timeoutMs and collects the exit code and both outputs.
 */
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <QProcess>

TProcessResult RunProcess(const QString& program, const QStringList& args, int timeoutMs) {
    TProcessResult r;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << qPrintable(program);
        return r;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << qPrintable(program) << " did not finish in " << timeoutMs << " ms";
        return r;
    }
    // A crash gives -1 instead of its exit code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
