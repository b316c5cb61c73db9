#include "comms/SerialPortBackend.h"

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "comms/ComPorts.h"
#include "comms/SerialUsbComms.h"

TSerialPortBackend::TSerialPortBackend(QObject* parent) : TPortBackend(parent) {
    lineTimer_.setSingleShot(true);
    lineTimer_.setTimerType(Qt::PreciseTimer); // a coarse timer may fire early or 5 % late
    connect(&lineTimer_, &QTimer::timeout, this, &TSerialPortBackend::CheckOutputEmpty);
    connect(&port_, &QSerialPort::readyRead, this, [this] { Received(port_.readAll()); });
    connect(&port_, &QSerialPort::bytesWritten, this, &TSerialPortBackend::CheckOutputEmpty);
    connect(&port_, &QSerialPort::errorOccurred, this, &TSerialPortBackend::OnError);
}

TSerialPortBackend::~TSerialPortBackend() {
    SetOpen(false);
}

void TSerialPortBackend::SetComNumber(uint16_t comNumber) {
    devicePath_ = ComPortDevice(comNumber);
}

void TSerialPortBackend::SetOpen(bool open) {
    if (open == IsOpen())
        return;
    lineTimer_.stop();
    armed_ = 0;
    if (!open) {
        // Discarding what is queued lets a drain still waiting on it return, and keeps close()
        // from waiting for the driver to send it. Called directly, so that a failing flush on
        // a vanished device raises no further error while we are closing.
        if (port_.handle() >= 0)
            tcflush(port_.handle(), TCIOFLUSH);
        JoinDrain();
        closing_ = true; // restoring a vanished device's settings fails; that is no news
        port_.close();
        closing_ = false;
        NewSession();
        return;
    }
    if (devicePath_.isEmpty())
        throw TPortError("no serial device for this port");
    port_.setPortName(devicePath_);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString why = port_.errorString();
        port_.close();
        throw TPortError(QStringLiteral("%1: %2").arg(devicePath_, why).toStdString());
    }
    try {
        Configure();
    } catch (const TPortError&) {
        port_.close();
        throw;
    }
    NewSession();
    writeSeq_ = drainedSeq_ = 0;
    lineFreeAt_ = TClock::now();
}

void TSerialPortBackend::Configure() {
    const bool ok = port_.setBaudRate(baud_) && port_.setDataBits(QSerialPort::Data8) &&
                    port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok)
        throw TPortError(QStringLiteral("%1: cannot set the line: %2").arg(devicePath_, port_.errorString()).toStdString());
    // A pseudo-terminal has no modem lines and refuses these; that is no reason to fail.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clear();
    port_.clearError();
}

void TSerialPortBackend::OnError(QSerialPort::SerialPortError error) {
    if (closing_)
        return;
    switch (error) {
    case QSerialPort::ReadError:
        // Flushing the input can discard bytes the port has already been told about; its read
        // then finds nothing and calls that an error. Only a line that hung up is lost, and an
        // empty read leaves no reason of its own in errorString.
        if (LineHungUp())
            FailLink(QStringLiteral("%1: the line hung up (the adapter unplugged or the other end closed)").arg(devicePath_));
        else
            port_.clearError();
        break;
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
        // QSerialPort repeats these for as long as a vanished device stays open.
        FailLink(QStringLiteral("%1: %2").arg(devicePath_, port_.errorString()));
        break;
    default:
        break;
    }
}

bool TSerialPortBackend::LineHungUp() const {
    pollfd p{port_.handle(), POLLIN, 0};
    return ::poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TSerialPortBackend::SetBaud(int32_t baud) {
    baud_ = baud;
    if (IsOpen() && !port_.setBaudRate(baud))
        FailLink(QStringLiteral("%1: cannot set %2 bit/s: %3").arg(devicePath_).arg(baud).arg(port_.errorString()));
}

uint16_t TSerialPortBackend::OutBuffFree() const {
    if (!IsOpen())
        return kOutSize;
    const qint64 queued = port_.bytesToWrite();
    return queued >= kOutSize ? 0 : static_cast<uint16_t>(kOutSize - queued);
}

void TSerialPortBackend::PutString(const QByteArray& bytes) {
    if (!IsOpen() || bytes.isEmpty())
        return;
    if (bytes.size() > OutBuffFree()) {
        FailLink(QStringLiteral("%1: a block of %2 bytes does not fit the output buffer (%3 bytes free)")
                     .arg(devicePath_)
                     .arg(bytes.size())
                     .arg(OutBuffFree()));
        return;
    }
    const TClock::time_point now = TClock::now();
    lineFreeAt_ = std::max(now, lineFreeAt_) + std::chrono::nanoseconds(LineTimeNs(bytes.size(), baud_));
    ++writeSeq_;
    if (port_.write(bytes) != bytes.size())
        FailLink(QStringLiteral("%1: %2").arg(devicePath_, port_.errorString()));
}

void TSerialPortBackend::FlushDriverInput() {
    port_.clear(QSerialPort::Input);
    port_.readAll();
}

void TSerialPortBackend::ArmOutputEmpty() {
    if (!IsOpen())
        return;
    ++armed_;
    CheckOutputEmpty();
}

// Runs whenever something may have moved: an arming, QSerialPort handing bytes to the
// kernel, a drain finishing, the line time running out.
void TSerialPortBackend::CheckOutputEmpty() {
    if (armed_ == 0 || !IsOpen() || draining_ || port_.bytesToWrite() > 0)
        return;
    if (drainedSeq_ != writeSeq_) {
        StartDrain();
        return;
    }
    const TClock::time_point now = TClock::now();
    if (now < lineFreeAt_) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(lineFreeAt_ - now);
        lineTimer_.start(static_cast<int>(wait.count()));
        return;
    }
    const int times = armed_;
    armed_ = 0;
    PostOutputEmpty(times);
}

void TSerialPortBackend::StartDrain() {
    JoinDrain();
    // The thread drains its own descriptor, so closing the port cannot hand it a stale one.
    const int fd = fcntl(port_.handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        FailLink(QStringLiteral("%1: cannot wait for the output to drain").arg(devicePath_));
        return;
    }
    draining_ = true;
    const uint64_t seq = writeSeq_;
    const uint64_t session = Session();
    drainThread_ = std::thread([this, fd, seq, session] {
        tcdrain(fd);
        ::close(fd);
        QMetaObject::invokeMethod(
            this,
            [this, seq, session] {
                if (session != Session())
                    return;
                draining_ = false;
                drainedSeq_ = seq;
                CheckOutputEmpty();
            },
            Qt::QueuedConnection);
    });
}

void TSerialPortBackend::JoinDrain() {
    if (drainThread_.joinable())
        drainThread_.join();
    draining_ = false;
}
