// The adapter library over libftdi1 and libusb-1.0.
//
// Only devices that present the kit's USB IDs are listed: on Linux every other FTDI chip
// belongs to the kernel's serial driver, and opening it here would take its /dev/ttyUSB node
// away from the RS-232 side. (The chip presents what its EEPROM holds, so for a kit adapter
// the USB IDs and the EEPROM IDs agree; the EEPROM is still read to confirm.)
//
// A location is stable across re-plugging into the same socket: it is built from the bus
// number and the hub port path, never from the device address. Bits 24..30 hold the bus,
// then one nibble per port from the root, up to six levels: bus 1, ports 2.4 -> 0x01240000.
#pragma once

#include <vector>

#include "comms/UsbDeviceLayer.h"

struct ftdi_context;
struct libusb_device;

class TFtdiDeviceLayer : public TUsbDeviceLayer {
public:
    explicit TFtdiDeviceLayer(uint16_t usbVendorId, uint16_t usbProductId);
    ~TFtdiDeviceLayer() override;
    TFtdiDeviceLayer(const TFtdiDeviceLayer&) = delete;
    TFtdiDeviceLayer& operator=(const TFtdiDeviceLayer&) = delete;

    int DeviceCount(uint32_t& count) override;
    int DeviceLocation(uint32_t index, uint32_t& location) override;
    int DeviceDescription(uint32_t index, QString& description) override;
    int OpenByLocation(uint32_t location, std::unique_ptr<TUsbDevice>& device) override;

    // False when the port path cannot be packed into 32 bits (a very deep hub chain).
    static bool LocationOf(uint8_t bus, const uint8_t* ports, int depth, uint32_t& location);

private:
    void ForgetDevices();

    uint16_t vendorId_;
    uint16_t productId_;
    ftdi_context* ctx_ = nullptr; // for listing only; each opened device has its own
    std::vector<libusb_device*> devices_;
};
