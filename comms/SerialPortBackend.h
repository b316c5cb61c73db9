// The PC's RS-232 port (or any tty, a pseudo-terminal included) over QSerialPort.
// Output-empty means the bytes have left the port: the kernel's drain (tcdrain, which blocks,
// so it runs on a short-lived thread) and the line time of what was written, whichever
// ends later. A pty drains at once and a USB serial adapter may report early, so the line
// time keeps the protocols' pauses real gaps on the line.
#pragma once

#include <chrono>
#include <thread>

#include <QSerialPort>
#include <QTimer>

#include "comms/PortBackend.h"

class TSerialPortBackend : public TPortBackend {
    Q_OBJECT
public:
    explicit TSerialPortBackend(QObject* parent = nullptr);
    ~TSerialPortBackend() override;

    void SetOpen(bool open) override;
    bool IsOpen() const override { return port_.isOpen(); }
    void SetBaud(int32_t baud) override;
    uint16_t OutBuffFree() const override;
    void PutString(const QByteArray& bytes) override;
    void ArmOutputEmpty() override;
    // COM numbers map to devices by the rule in ComPorts.h; 0 or an unmapped number leaves
    // no device, so opening fails.
    void SetComNumber(uint16_t comNumber) override;
    void SetDevicePath(const QString& path) override { devicePath_ = path; }
    QString DevicePath() const { return devicePath_; }

protected:
    void FlushDriverInput() override;

private:
    using TClock = std::chrono::steady_clock;

    void Configure();
    void OnError(QSerialPort::SerialPortError error);
    // The other end is gone (a pulled cable, a closed pty), not merely quiet.
    bool LineHungUp() const;
    void CheckOutputEmpty();
    void StartDrain();
    void JoinDrain();

    QSerialPort port_;
    QString devicePath_;
    QTimer lineTimer_;
    std::thread drainThread_;
    bool draining_ = false;
    bool closing_ = false;
    int armed_ = 0;
    uint64_t writeSeq_ = 0;   // blocks written in this session
    uint64_t drainedSeq_ = 0; // blocks known to have drained from the kernel
    TClock::time_point lineFreeAt_;
};
