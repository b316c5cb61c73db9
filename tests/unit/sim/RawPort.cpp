/*
 * Drives one end of a serial line through raw POSIX calls on one descriptor, fd_, which is -1
 * whenever no line is open. Open opens the path non-blocking and SetLine sets raw mode and speed.
 * Write, Read and HungUp then wait in poll rather than blocking in write or read. Close resets fd_
 * to -1, so the destructor's later Close does nothing.
 */
#include "tests/unit/sim/RawPort.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Only these four rates are mapped. Any other value, such as 4800, silently gives 9600.
speed_t SpeedOf(int baud) {
    switch (baud) {
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

// Clamps at 0 so that a passed deadline makes poll return at once; a negative timeout would make
// poll wait forever.
int MsLeft(std::chrono::steady_clock::time_point end) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

TRawPort::~TRawPort() {
    Close();
}

bool TRawPort::Open(const QString& path, int baud) {
    // With O_NONBLOCK, read and write never block, so all waiting happens in poll with a bounded
    // timeout.
    fd_ = open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        return false;
    SetLine(baud);
    return true;
}

void TRawPort::SetLine(int baud) {
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, SpeedOf(baud));
    tcsetattr(fd_, TCSANOW, &t);
}

void TRawPort::Write(const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A zero or failed write, such as a full output buffer, waits up to 100 ms for POLLOUT and
        // retries. The loop ends only when every byte has gone.
        const ssize_t n = write(fd_, p, static_cast<size_t>(left));
        if (n > 0) {
            p += n;
            left -= n;
        } else {
            pollfd fd{fd_, POLLOUT, 0};
            poll(&fd, 1, 100);
        }
    }
}

QByteArray TRawPort::Read(int count, int timeoutMs) {
    QByteArray got;
    // The deadline is fixed once, so timeoutMs bounds the whole read, not each chunk.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count) {
        pollfd fd{fd_, POLLIN, 0};
        // A timeout or poll error returns what has arrived so far, which may be fewer than count
        // bytes.
        if (poll(&fd, 1, MsLeft(end)) <= 0)
            break;
        char buffer[512];
        const ssize_t n =
            read(fd_, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(count - got.size())));
        if (n <= 0)
            break;
        got.append(buffer, static_cast<int>(n));
    }
    return got;
}

// Reads and discards incoming bytes until read reports end or an error (true), or no event comes
// before the deadline (false).
bool TRawPort::HungUp(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd fd{fd_, POLLIN, 0};
        if (poll(&fd, 1, MsLeft(end)) <= 0)
            return false;
        char buffer[512];
        if (read(fd_, buffer, sizeof buffer) <= 0)
            return true;
    }
}

void TRawPort::Close() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}
