// The program's end of the simulator's line, driven with plain termios calls so that the
// simulator is tested without the port object.
#pragma once

#include <QByteArray>
#include <QString>

class TRawPort {
public:
    TRawPort() = default;
    ~TRawPort();
    TRawPort(const TRawPort&) = delete;
    TRawPort& operator=(const TRawPort&) = delete;

    // Opens path raw, 8N1 at baud; false on failure.
    bool Open(const QString& path, int baud);
    // Changes the speed on the open port.
    void SetLine(int baud);
    void Write(const QByteArray& bytes);
    // Up to count bytes, waiting at most timeoutMs for them.
    QByteArray Read(int count, int timeoutMs = 5000);
    // True when the other side has gone (read reports end or an error).
    bool HungUp(int timeoutMs = 5000);
    void Close();

private:
    int fd_ = -1;
};
