/*
 * Runs the simulator as a child process for one simulated card. Start writes the starting flash to
 * a file in a temporary folder and launches the program with --mode and --preload. It then waits
 * for the first output line, which must begin with "READY " and carries the path kept in
 * slavePath_. The destructor waits for the child to end by itself and kills it only when it does
 * not do so within kEndMs.
 */
#include "cli/SimLauncher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// The start, and each wait for output, may take up to 10 seconds; the end waits 3 seconds, then 3
// more after a kill.
constexpr int kStartMs = 10000;
constexpr int kEndMs = 3000;

} // namespace

TSimLauncher::~TSimLauncher() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // The session ends once the port was closed; give it a moment, then stop it.
    if (!process_.waitForFinished(kEndMs)) {
        process_.kill();
        process_.waitForFinished(kEndMs);
    }
}

// $FLASHSIM wins when set; otherwise the build tree's sim folder, then this program's folder, and
// last the bare name, which QProcess looks up on the search path.
QString TSimLauncher::Program() {
    const QString env = qEnvironmentVariable("FLASHSIM");
    if (!env.isEmpty())
        return env;
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + QStringLiteral("/../sim/flashsim"), dir + QStringLiteral("/flashsim")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return QStringLiteral("flashsim");
}

bool TSimLauncher::Start(const QString& mode, const std::vector<uint8_t>& flash, QString& error) {
    if (!dir_.isValid()) {
        error = QStringLiteral("cannot create a temporary folder for the simulated card");
        return false;
    }
    const QString preload = dir_.filePath(QStringLiteral("flash.bin"));
    QFile file(preload);
    // A short write fails the start too, so the simulator is not launched on a cut-off flash
    // image.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(flash.data()), static_cast<qint64>(flash.size())) !=
            static_cast<qint64>(flash.size())) {
        error = QStringLiteral("cannot write %1").arg(preload);
        return false;
    }
    // Closed before the child starts, so everything written is flushed when the simulator reads
    // the file.
    file.close();
    const QString program = Program();
    process_.start(program, {QStringLiteral("--mode"), mode, QStringLiteral("--preload"), preload});
    if (!process_.waitForStarted(kStartMs)) {
        error = QStringLiteral("cannot start the simulated card (%1): %2").arg(program, process_.errorString());
        return false;
    }
    // Loops because output may come in pieces; a wait that times out, or ends with the child gone,
    // gives up and quotes what the child wrote to stderr.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(kStartMs)) {
            error = QStringLiteral("the simulated card did not start: %1")
                        .arg(QString::fromLocal8Bit(process_.readAllStandardError()).trimmed());
            return false;
        }
    }
    const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
    if (!line.startsWith(QLatin1String("READY "))) {
        error = QStringLiteral("the simulated card said: %1").arg(line);
        return false;
    }
    // All after "READY " is the path, e.g. "READY /dev/pts/5" gives "/dev/pts/5".
    slavePath_ = line.mid(6);
    return true;
}
