// A pseudo-terminal for the port tests: the test holds the master side and the port under
// test opens the slave, so the real serial path runs without any hardware.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

class TPty {
public:
    TPty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = QString::fromLocal8Bit(ptsname(master_));
    }
    ~TPty() { Close(); }
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    bool Ok() const { return master_ >= 0 && !path_.isEmpty(); }
    QString Path() const { return path_; }
    void Close() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    void Write(const QByteArray& bytes) const { (void)!::write(master_, bytes.constData(), bytes.size()); }
    // What the port sent, waiting up to timeoutMs for at least want bytes. The event loop
    // keeps running meanwhile, since that is where the port writes.
    QByteArray Read(int want, int timeoutMs = 2000) const {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < want && t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 2) > 0 && (p.revents & POLLIN)) {
                char buffer[4096];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, n);
            }
        }
        return got;
    }
    // The line settings the port gave its side.
    termios Settings() const {
        termios tio{};
        tcgetattr(master_, &tio);
        return tio;
    }

private:
    int master_ = -1;
    QString path_;
};

// Runs the event loop until done() holds or timeoutMs passes; true when done() held.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while, so that anything still to come would arrive.
inline void Settle(int ms) {
    WaitUntil([] { return false; }, ms);
}
