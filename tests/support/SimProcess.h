// Starts flashsim, the simulated card, as a child process for a test: waits for its READY
// line, hands over the pty path, and after the session reads back the flash it left.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

// Every byte the card received, in order, from a line log.
QByteArray ReceivedBytes(const QString& log);

class TSimProcess {
public:
    TSimProcess() = default;
    ~TSimProcess(); // stops a simulator that is still running
    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;

    // Call before Start: the card's flash starts as image (address A at element A).
    void Preload(const std::vector<uint8_t>& image);

    // Starts flashsim with args plus a dump file, a log file and, unless args has one, a
    // 120 s time-out. Fails the test and returns false when no READY line comes in time.
    bool Start(const QStringList& args, int timeoutMs = 10000);
    QString SlavePath() const { return slavePath_; }

    // Waits for the session to end; the exit code, or -1 (and a test failure) when the
    // simulator did not end in time or crashed.
    int WaitForExit(int timeoutMs = 10000);
    // Waits until the line log holds text; the simulator logs bytes as it reads them, so a
    // test can make sure they were taken before it changes its line settings.
    bool WaitForLog(const QString& text, int timeoutMs = 5000) const;
    // After the end: the flash as the card left it (1 MiB), the line log and stderr.
    QByteArray Flash() const;
    QString Log() const;
    QByteArray StdErr() const { return stderr_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString slavePath_;
    QString preload_;
    QByteArray stderr_;
};
