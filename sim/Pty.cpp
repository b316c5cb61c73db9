/*
 * Wraps a POSIX pseudo-terminal pair. Open creates the master, unlocks the slave and sets raw mode
 * at the starting speed, and MakeLink can add a fixed path to the slave. Read and Write move bytes
 * through the non-blocking master. Settings and ProgramBaud read back what the program set on its
 * side, and after Close both Read and Write report failure.
 */
#include "sim/Pty.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Maps the rates the simulator starts at to their termios constants; any other rate falls back to
// 9600.
speed_t SpeedConstant(int baud) {
    switch (baud) {
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    default:
        return B9600;
    }
}

// The reverse mapping, for reading back the program's speed; rates not listed give 0.
int BaudOf(speed_t speed) {
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}

} // namespace

TPty::~TPty() {
    // The link is removed only if MakeLink made it, since link_ is set only on success there.
    Close();
    if (!link_.isEmpty())
        QFile::remove(link_);
}

bool TPty::Open(int baud, QString& error) {
    // The master is non-blocking so that Read and Write never stall the session loop; O_NOCTTY
    // keeps the pty from becoming the controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = QStringLiteral("cannot create a pseudo-terminal: %1")
                    .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const char* name = ptsname(master_);
    if (!name) {
        error = QStringLiteral("cannot name the pseudo-terminal");
        return false;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    // A program that opens the port without setting it up must not see echo or line editing.
    // On Linux the master's settings are the slave's.
    termios settings{};
    // If the settings cannot be read, the pty keeps what the kernel gave it and Open still
    // succeeds.
    if (tcgetattr(master_, &settings) == 0) {
        cfmakeraw(&settings);
        cfsetspeed(&settings, SpeedConstant(baud));
        tcsetattr(master_, TCSANOW, &settings);
    }
    return true;
}

bool TPty::MakeLink(const QString& path, QString& error) {
    // Any old file at path is removed first, because QFile::link does not overwrite an existing
    // file.
    QFile::remove(path); // a link left behind by an earlier run
    if (!QFile::link(slavePath_, path)) {
        error = QStringLiteral("cannot create the link %1").arg(path);
        return false;
    }
    link_ = path;
    return true;
}

termios TPty::Settings() const {
    termios settings{};
    if (master_ >= 0)
        tcgetattr(master_, &settings);
    return settings;
}

int TPty::ProgramBaud() const {
    // cfgetospeed gives the output speed; an unset or uncommon rate maps to 0.
    const termios settings = Settings();
    return BaudOf(cfgetospeed(&settings));
}

bool TPty::Read(QByteArray& into) {
    if (master_ < 0)
        return false;
    char buffer[4096];
    // Drains the master until read stops giving bytes, so one call collects everything written so
    // far.
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<int>(n));
            continue;
        }
        // An interrupted read is retried; n == 0 or any other error ends the call with false.
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN: nothing more for now. EIO: the program has closed its side.
        return n < 0 && errno == EAGAIN;
    }
}

int TPty::Write(const char* data, int size) {
    if (master_ < 0)
        return -1;
    for (;;) {
        const ssize_t n = write(master_, data, static_cast<size_t>(size));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        // EAGAIN means the pty buffer is full: 0 bytes were taken, and the caller tries again
        // later.
        return errno == EAGAIN ? 0 : -1;
    }
}

void TPty::Close() {
    if (master_ >= 0)
        close(master_);
    // Resetting to -1 makes a second Close, such as the one in the destructor, do nothing.
    master_ = -1;
}
