// The one port object all target traffic goes through. It routes every operation to the
// selected port (RS-232 or the kit's USB adapter) and is a harmless no-op when none is
// selected. Events reach the handlers on the main thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

enum PortKind : uint8_t { pkNone = 0, pkSerial = 1, pkUsb = 2 };

// Raised only by opening a port (missing, busy, cannot be configured); the connection set-up
// catches it and tells the operator.
class TPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class QObject;
class TPortBackend;
class TPortListener;

class TSerialUsbComms {
public:
    // Either backend may be null (that kind then cannot be selected). Not owned.
    TSerialUsbComms(TPortBackend* serialPort, TPortBackend* usbPort);
    ~TSerialUsbComms();
    TSerialUsbComms(const TSerialUsbComms&) = delete;
    TSerialUsbComms& operator=(const TSerialUsbComms&) = delete;

    // The engine the selected port's events go to; null: they are dropped.
    void SetListener(TPortListener* listener) { listener_ = listener; }

    void SetOpen(bool open); // throws TPortError when opening fails
    bool Open() const;
    void SetBaud(int32_t baud);
    int32_t Baud() const;
    // The serial port's COM number; ignored unless pkSerial is selected.
    void SetComNumber(uint16_t comNumber);
    // A device path for the serial port instead of a COM number (a pty, a by-id link).
    void SetDevicePath(const QString& path);
    uint16_t OutBuffFree() const;
    uint16_t OutSize() const;
    void FlushInBuffer();
    uint8_t GetChar();
    void PutChar(uint8_t b);
    void PutString(const QByteArray& bytes);
    // Looks for the kit adapter on the USB port, whatever kind is selected: the only one
    // attached, or the one at wanted among several. text: its location, empty on failure.
    bool FindUsbAdapter(QString& text, std::optional<uint32_t> wanted = std::nullopt);
    PortKind SelectPort(PortKind kind);
    PortKind Selected() const { return selected_; }
    // One output-empty event per arming, once every queued byte has left the line.
    void ArmOutBuffFreeTrigger();

private:
    TPortBackend* PortOf(PortKind kind) const;
    TPortBackend* SelectedPort() const { return PortOf(selected_); }

    TPortBackend* serial_;
    TPortBackend* usb_;
    PortKind selected_ = pkNone;
    TPortListener* listener_ = nullptr;
    // Context of the connections to the selected port; detaching is disconnecting from it.
    std::unique_ptr<QObject> receiver_;
};
