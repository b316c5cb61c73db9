/*
 * Forwards every port operation to whichever of the two backends is selected, the serial one or
 * the USB one, and relays that backend's three signals to listener_. SelectPort closes both
 * backends, detaches every handler from receiver_, and then connects only the chosen backend, so
 * events never arrive from the other one. With no backend for the selection, commands do nothing
 * and queries return 0 or false. Port-kind settings such as SetComNumber reach a backend only when
 * its kind is already selected, so they must follow SelectPort.
 */
#include "comms/SerialUsbComms.h"

#include "comms/PortBackend.h"
#include "comms/PortListener.h"
#include "comms/UsbAdapterSearch.h"

#include <QObject>

TSerialUsbComms::TSerialUsbComms(TPortBackend* serialPort, TPortBackend* usbPort)
    : serial_(serialPort), usb_(usbPort), receiver_(std::make_unique<QObject>()) {}

// Destroying the receiver detaches the handlers from both ports; the ports stay as they are.
TSerialUsbComms::~TSerialUsbComms() = default;

TPortBackend* TSerialUsbComms::PortOf(PortKind kind) const {
    switch (kind) {
    case pkSerial:
        return serial_;
    case pkUsb:
        return usb_;
    default:
        return nullptr;
    }
}

void TSerialUsbComms::SetOpen(bool open) {
    if (TPortBackend* port = SelectedPort())
        port->SetOpen(open);
}

bool TSerialUsbComms::Open() const {
    const TPortBackend* port = SelectedPort();
    return port && port->IsOpen();
}

void TSerialUsbComms::SetBaud(int32_t baud) {
    if (TPortBackend* port = SelectedPort())
        port->SetBaud(baud);
}

int32_t TSerialUsbComms::Baud() const {
    const TPortBackend* port = SelectedPort();
    return port ? port->Baud() : 0;
}

void TSerialUsbComms::SetComNumber(uint16_t comNumber) {
    if (selected_ == pkSerial && serial_)
        serial_->SetComNumber(comNumber);
}

void TSerialUsbComms::SetDevicePath(const QString& path) {
    if (selected_ == pkSerial && serial_)
        serial_->SetDevicePath(path);
}

uint16_t TSerialUsbComms::OutBuffFree() const {
    const TPortBackend* port = SelectedPort();
    return port ? port->OutBuffFree() : 0;
}

// Reports the fixed kOutSize whenever a backend is selected, and 0 when none is.
uint16_t TSerialUsbComms::OutSize() const {
    return SelectedPort() ? TPortBackend::kOutSize : 0;
}

void TSerialUsbComms::FlushInBuffer() {
    if (TPortBackend* port = SelectedPort())
        port->FlushInBuffer();
}

uint8_t TSerialUsbComms::GetChar() {
    TPortBackend* port = SelectedPort();
    return port ? port->GetChar() : 0;
}

void TSerialUsbComms::PutChar(uint8_t b) {
    PutString(QByteArray(1, static_cast<char>(b)));
}

void TSerialUsbComms::PutString(const QByteArray& bytes) {
    if (TPortBackend* port = SelectedPort())
        port->PutString(bytes);
}

bool TSerialUsbComms::FindUsbAdapter(QString& text, std::optional<uint32_t> wanted) {
    text.clear();
    if (!usb_)
        return false;
    QStringList list;
    usb_->ListUsbAdapters(kKitVendorId, kKitProductId, list);
    // Without a location only a single adapter is certain to lead to the card meant.
    if (!wanted && list.size() != 1)
        return false;
    for (const QString& entry : list) {
        // Entries read "location-description", and the text before the first '-' must parse as an
        // integer, so unparsable entries are skipped. With wanted set, the first entry whose
        // location equals it is chosen and passed on to the USB backend.
        const QString location = entry.section(QLatin1Char('-'), 0, 0);
        bool ok = false;
        const int32_t value = location.toInt(&ok);
        if (!ok || (wanted && static_cast<uint32_t>(value) != *wanted))
            continue;
        text = location;
        usb_->SetUsbDeviceLocation(value);
        return true;
    }
    return false;
}

PortKind TSerialUsbComms::SelectPort(PortKind kind) {
    selected_ = pkNone;
    for (TPortBackend* port : {serial_, usb_}) {
        if (!port)
            continue;
        // Both ports are closed, not only the previous one, so a switch always starts from closed
        // ports.
        port->SetOpen(false);
        QObject::disconnect(port, nullptr, receiver_.get(), nullptr);
    }
    if (TPortBackend* port = PortOf(kind)) {
        // Each handler checks listener_, so a signal that arrives while no listener is set is
        // dropped.
        QObject::connect(port, &TPortBackend::TriggerAvail, receiver_.get(), [this](uint16_t count) {
            if (listener_)
                listener_->PortTriggerAvail(count);
        });
        QObject::connect(port, &TPortBackend::TriggerOutbuffFree, receiver_.get(), [this] {
            if (listener_)
                listener_->PortTriggerOutbuffFree();
        });
        QObject::connect(port, &TPortBackend::LinkLost, receiver_.get(), [this](const QString& reason) {
            if (listener_)
                listener_->PortLinkLost(reason);
        });
    }
    selected_ = kind;
    return kind;
}

void TSerialUsbComms::ArmOutBuffFreeTrigger() {
    if (TPortBackend* port = SelectedPort())
        port->ArmOutputEmpty();
}
