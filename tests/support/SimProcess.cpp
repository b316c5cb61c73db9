/*
 * Runs the flashsim binary at FLASHSIM_PATH under QProcess and keeps every file it writes in the
 * object's temporary directory. Preload must come before Start, because Start adds --preload only
 * when a preload path has been set. Start then appends the dump and log paths and a default
 * time-out, waits for the first line on stdout and keeps what follows "READY " as the slave path.
 * WaitForExit stores stderr; Flash and Log reread their files on each call, and ReceivedBytes
 * pulls the received bytes out of the log text.
 */
#include "tests/support/SimProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array, so calling Flash or Log before the simulator
// has written anything returns empty data and raises no error.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TSimProcess::~TSimProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void TSimProcess::Preload(const std::vector<uint8_t>& image) {
    preload_ = dir_.filePath(QStringLiteral("preload.bin"));
    QFile file(preload_);
    // A short write fails the test just as a failed open does, but the test keeps running and
    // Start still passes the path on.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size())) !=
            static_cast<qint64>(image.size()))
        ADD_FAILURE() << "cannot write " << qPrintable(preload_);
}

bool TSimProcess::Start(const QStringList& args, int timeoutMs) {
    QStringList all = args;
    all << QStringLiteral("--dump") << dir_.filePath(QStringLiteral("flash.bin")) << QStringLiteral("--log")
        << dir_.filePath(QStringLiteral("line.log"));
    // contains compares whole list entries, so only a separate "--timeout" entry stops the default
    // 120 from being added.
    if (!args.contains(QStringLiteral("--timeout")))
        all << QStringLiteral("--timeout") << QStringLiteral("120");
    if (!preload_.isEmpty())
        all << QStringLiteral("--preload") << preload_;
    process_.start(QStringLiteral(FLASHSIM_PATH), all);
    if (!process_.waitForStarted(timeoutMs)) {
        ADD_FAILURE() << "cannot start flashsim";
        return false;
    }
    // The READY line may arrive in pieces, so the reads repeat until a whole line is buffered;
    // every wait gets the full timeoutMs, so the total wait can be longer than that.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(timeoutMs)) {
            ADD_FAILURE() << "flashsim gave no READY line: " << process_.readAllStandardError().constData();
            return false;
        }
    }
    const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
    if (!line.startsWith(QLatin1String("READY "))) {
        ADD_FAILURE() << "flashsim said " << qPrintable(line);
        return false;
    }
    // Drops the six characters of "READY ": the line "READY /dev/pts/4" gives the slave path
    // "/dev/pts/4".
    slavePath_ = line.mid(6);
    return true;
}

int TSimProcess::WaitForExit(int timeoutMs) {
    // A process that has already ended skips the wait; either way stderr is read here once and
    // kept for StdErr.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "flashsim did not end within " << timeoutMs << " ms";
        return -1;
    }
    stderr_ = process_.readAllStandardError();
    // A crash returns -1 instead of exitCode, because the exit code only has a meaning after a
    // normal exit.
    if (process_.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "flashsim crashed: " << stderr_.constData();
        return -1;
    }
    return process_.exitCode();
}

QByteArray TSimProcess::Flash() const {
    return ReadAll(dir_.filePath(QStringLiteral("flash.bin")));
}

QString TSimProcess::Log() const {
    return QString::fromLocal8Bit(ReadAll(dir_.filePath(QStringLiteral("line.log"))));
}

bool TSimProcess::WaitForLog(const QString& text, int timeoutMs) const {
    QElapsedTimer timer;
    timer.start();
    // Polls every 5 ms and rereads the whole log file each time, because the file is written by
    // another process and there is no signal to wait on.
    while (!Log().contains(text)) {
        if (timer.elapsed() > timeoutMs) {
            ADD_FAILURE() << "the line log never showed " << qPrintable(text);
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

// A line counts only when it has at least four space-separated fields and the second one is "rx";
// its bytes start at the fourth field, so "12 rx x 0A FF" adds 0x0A and 0xFF.
QByteArray ReceivedBytes(const QString& log) {
    QByteArray bytes;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 4 || f[1] != QLatin1String("rx"))
            continue;
        // Parsing stops at the first field that is not two characters long; a two-character field
        // that is not hex becomes 0, because toInt fails.
        for (qsizetype i = 3; i < f.size() && f[i].size() == 2; ++i)
            bytes.append(static_cast<char>(f[i].toInt(nullptr, 16)));
    }
    return bytes;
}
