/*
 * Runs the simulator as a child process. Start writes the wanted flash into a temporary folder and
 * passes it with --preload and the mode, then waits for an output line "READY <path>". The stage
 * moves from Starting to Running on that line, or to Failed on the first error: a failed start, a
 * line that does not match, or an exit. Each outcome is reported once, through Ready or Failed.
 * StartAndWait drives the same path by blocking waits, Dismiss lets the process end on its own,
 * and the destructor waits for a process still running and then stops it.
 */
#include "comms/SimLauncher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kStartMs = 10000;
constexpr int kEndMs = 3000;

} // namespace

QString SimCardMode(MemoryLayout layout, uint8_t programMode) {
    if (layout == mlSubSystem)
        return QStringLiteral("subsys");
    return programMode == 1 || programMode == 2 ? QStringLiteral("basecard") : QStringLiteral("chip");
}

TSimLauncher::TSimLauncher(QObject* parent) : QObject(parent) {
    // A program that dies (a crash, a kill) takes its simulated cards with it, rather than
    // leaving them waiting on their pseudo-terminals for a session that never comes.
    process_.setChildProcessModifier([parent = ::getpid()] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // it died before the line above
            ::_exit(1);
    });
    connect(&process_, &QProcess::readyReadStandardOutput, this, &TSimLauncher::ReadReadyLine);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Fail(QStringLiteral("Cannot start the simulated card (%1): %2")
                     .arg(Program(), process_.errorString()));
    });
    // Any exit goes to Fail, but Fail acts only while Starting, so an exit after READY or after
    // Dismiss reports nothing.
    connect(&process_, &QProcess::finished, this, [this] {
        Fail(QStringLiteral("The simulated card did not start: %1")
                 .arg(QString::fromLocal8Bit(process_.readAllStandardError()).trimmed()));
    });
}

TSimLauncher::~TSimLauncher() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // The session ends once the port was closed; give it a moment, then stop it.
    if (!process_.waitForFinished(kEndMs)) {
        process_.kill();
        process_.waitForFinished(kEndMs);
    }
}

QString TSimLauncher::Program() {
    const QString env = qEnvironmentVariable("FLASHSIM");
    if (!env.isEmpty())
        return env;
    const QString dir = QCoreApplication::applicationDirPath();
    // The build-tree location is tried first, then the program's own folder. If neither holds an
    // executable, the bare name is left to the PATH search of QProcess.
    for (const QString& candidate :
         {dir + QStringLiteral("/../sim/flashsim"), dir + QStringLiteral("/flashsim")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return QStringLiteral("flashsim");
}

void TSimLauncher::Start(const QString& mode, const std::vector<uint8_t>& flash,
                         const QStringList& arguments) {
    // Set before the checks so that Fail, which acts only on Starting, reports a missing folder or
    // a short write.
    stage_ = TStage::Starting;
    if (!dir_.isValid()) {
        Fail(QStringLiteral("Cannot create a temporary folder for the simulated card"));
        return;
    }
    const QString preload = dir_.filePath(QStringLiteral("flash.bin"));
    QFile file(preload);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(flash.data()), static_cast<qint64>(flash.size())) !=
            static_cast<qint64>(flash.size())) {
        Fail(QStringLiteral("Cannot write %1").arg(preload));
        return;
    }
    file.close();
    process_.start(Program(),
                   QStringList{QStringLiteral("--mode"), mode, QStringLiteral("--preload"), preload} +
                       arguments);
}

bool TSimLauncher::StartAndWait(const QString& mode, const std::vector<uint8_t>& flash, QString& error) {
    Start(mode, flash);
    // The process's waits deliver its signals, and so the outcome, as they return.
    if (stage_ == TStage::Starting && process_.waitForStarted(kStartMs))
        while (stage_ == TStage::Starting && process_.waitForReadyRead(kStartMs)) {
        }
    // A timeout, or an exit that left the stage at Starting, ends here with the simulator's error
    // output as the reason.
    if (stage_ == TStage::Starting)
        Fail(QStringLiteral("The simulated card did not start: %1")
                 .arg(QString::fromLocal8Bit(process_.readAllStandardError()).trimmed()));
    error = error_;
    return stage_ == TStage::Running;
}

void TSimLauncher::ReadReadyLine() {
    // A partial line waits for the next readyRead. Once the stage has left Starting, later output
    // is not read here.
    if (stage_ != TStage::Starting || !process_.canReadLine())
        return;
    const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
    if (!line.startsWith(QLatin1String("READY "))) {
        Fail(QStringLiteral("The simulated card said: %1").arg(line));
        return;
    }
    // "READY /dev/pts/5" gives "/dev/pts/5", with the six characters of the prefix dropped.
    slavePath_ = line.mid(6);
    stage_ = TStage::Running;
    emit Ready(slavePath_);
}

void TSimLauncher::Fail(const QString& error) {
    if (stage_ != TStage::Starting)
        return;
    stage_ = TStage::Failed;
    error_ = error;
    emit Failed(error);
}

void TSimLauncher::Dismiss() {
    stage_ = TStage::Idle; // nothing more is reported
    if (process_.state() == QProcess::NotRunning) {
        deleteLater();
        return;
    }
    // The launcher deletes itself when the process ends, whether on its own or by the kill below.
    // The timer is tied to this object, so it does not fire once the object is gone.
    connect(&process_, &QProcess::finished, this, &QObject::deleteLater);
    QTimer::singleShot(kEndMs, this, [this] { process_.kill(); });
}
