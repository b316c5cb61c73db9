// The adapter library as the rest of the program sees it: a list of devices, each with a
// location and a description, opened by location, with an EEPROM holding the vendor and
// product IDs and the functions that drive it as a serial line. Every call returns a status
// in the adapter vendor's numbering (0 success). The real layer sits on libftdi; tests use a fake.
#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QString>

enum TUsbStatus : int {
    usOk = 0,
    usInvalidHandle = 1,
    usDeviceNotFound = 2,
    usDeviceNotOpened = 3,
    usIoError = 4,
    usInsufficientResources = 5,
    usInvalidParameter = 6,
    usInvalidBaudRate = 7,
    usDeviceNotOpenedForErase = 8,
    usDeviceNotOpenedForWrite = 9,
    usFailedToWrite = 10,
    usEepromReadFailed = 11,
    usEepromWriteFailed = 12,
    usEepromEraseFailed = 13,
    usEepromNotPresent = 14,
    usEepromNotProgrammed = 15,
    usInvalidArgs = 16,
    usOtherError = 17,
};

// One opened device. It is used by one thread at a time.
class TUsbDevice {
public:
    virtual ~TUsbDevice() = default;
    virtual int ReadEepromIds(uint16_t& vendorId, uint16_t& productId) = 0;
    virtual int Close() = 0;

    // The serial line.
    virtual int SetBaudRate(int32_t baud) = 0;
    virtual int SetLine8N1() = 0;
    virtual int SetNoFlowControl() = 0;
    virtual int SetDtrRts(bool dtr, bool rts) = 0;
    virtual int SetLatencyTimer(uint8_t milliseconds) = 0;
    virtual int PurgeReceive() = 0;
    virtual int PurgeTransmit() = 0;
    // Waits a short while (milliseconds) for input and appends whatever came.
    virtual int Read(QByteArray& into) = 0;
    // Hands the whole block to the adapter.
    virtual int Write(const QByteArray& bytes) = 0;
    // True when the adapter's transmitter has sent its last bit.
    virtual int TransmitterEmpty(bool& empty) = 0;
};

class TUsbDeviceLayer {
public:
    virtual ~TUsbDeviceLayer() = default;
    // Takes a fresh look at what is attached; index and location calls refer to that look.
    virtual int DeviceCount(uint32_t& count) = 0;
    virtual int DeviceLocation(uint32_t index, uint32_t& location) = 0;
    virtual int DeviceDescription(uint32_t index, QString& description) = 0;
    virtual int OpenByLocation(uint32_t location, std::unique_ptr<TUsbDevice>& device) = 0;
};
