// What one port (the RS-232 port or the kit's USB adapter) offers the port object. Both kinds
// share the receive buffer and the way events reach the main thread: always posted, never
// from inside a call, and never from a session that has since been closed.
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class TPortBackend : public QObject {
    Q_OBJECT
public:
    static constexpr uint16_t kOutSize = 1024;
    static constexpr int kReceiveBufferSize = 8192;

    explicit TPortBackend(QObject* parent = nullptr);

    // Opening throws TPortError (missing, busy, cannot be configured); closing never fails,
    // stops all transfer and discards both buffers.
    virtual void SetOpen(bool open) = 0;
    virtual bool IsOpen() const = 0;
    // On an open port the speed changes at once; pending output is not flushed.
    virtual void SetBaud(int32_t baud) = 0;
    int32_t Baud() const { return baud_; }
    // Free space in the output buffer; kOutSize on a closed port.
    virtual uint16_t OutBuffFree() const = 0;
    // All or nothing: a block larger than the free space queues nothing and fails the link
    // (only opening throws). Nothing is sent on a closed port.
    virtual void PutString(const QByteArray& bytes) = 0;
    // One TriggerOutbuffFree per call, once every byte queued so far has left the line.
    virtual void ArmOutputEmpty() = 0;

    // Discards what was received and not yet read, in the driver as well.
    void FlushInBuffer();
    // The next received byte; 0 when there is none.
    uint8_t GetChar();

    // Properties that exist for one kind of port only; the other kind ignores them.
    virtual void SetComNumber(uint16_t) {}
    virtual void SetDevicePath(const QString&) {}
    // Appends "location-description" for every attached adapter with these EEPROM IDs.
    virtual void ListUsbAdapters(uint16_t, uint16_t, QStringList&) {}
    virtual void SetUsbDeviceLocation(int32_t) {}

signals:
    // count: bytes that arrived since the previous report.
    void TriggerAvail(uint16_t count);
    void TriggerOutbuffFree();
    // The port failed while open and is closed already.
    void LinkLost(const QString& reason);

protected:
    virtual void FlushDriverInput() = 0;
    // Starts a fresh session (at open and close): forgets buffered input and makes events
    // posted by the previous session harmless.
    void NewSession();
    uint64_t Session() const { return session_; }
    // Main thread only. Bytes beyond the receive buffer's size are lost, as on a real UART.
    void Received(const QByteArray& bytes);
    void PostOutputEmpty(int times);
    // Closes the port and tells the owner once, later, on the main thread.
    void FailLink(const QString& reason);
    // Line time of count bytes at baud: 10 bit times a byte (start, 8 data, stop).
    static int64_t LineTimeNs(qsizetype count, int32_t baud);

    int32_t baud_ = 38400;

private:
    void ScheduleReport();

    QByteArray received_;
    qsizetype readPos_ = 0; // bytes of received_ already taken by GetChar
    qsizetype unreported_ = 0;
    bool reportPosted_ = false;
    uint64_t session_ = 0;
};
