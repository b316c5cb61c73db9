/*
 * Lists and opens FTDI adapters with the configured USB IDs through libftdi, and wraps each opened
 * one as a TUsbDevice. DeviceCount takes a fresh listing and holds a libusb reference per device,
 * so DeviceLocation and DeviceDescription can query a device by index until the next listing.
 * OpenByLocation does not use that listing: it scans again with a context of its own and matches
 * the packed bus-and-port location. The returned TFtdiDevice owns that context, frees it on Close
 * or destruction, and turns libftdi results into the layer's status codes.
 */
#include "comms/FtdiDeviceLayer.h"

#include <libusb.h>
#include <ftdi.h>

namespace {

constexpr int kReadTimeoutMs = 50;   // how long a read waits for the adapter's next packet
constexpr int kWriteTimeoutMs = 2000;
constexpr unsigned short kTransmitterEmpty = 0x4000; // line status byte, bit 6

// Codes not listed here, positive ones included, become usOtherError.
int StatusOfLibusb(int code) {
    switch (code) {
    case LIBUSB_SUCCESS:
        return usOk;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return usDeviceNotFound;
    case LIBUSB_ERROR_ACCESS:
    case LIBUSB_ERROR_BUSY:
        return usDeviceNotOpened;
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_PIPE:
    case LIBUSB_ERROR_OVERFLOW:
    case LIBUSB_ERROR_TIMEOUT:
        return usIoError;
    case LIBUSB_ERROR_NO_MEM:
        return usInsufficientResources;
    case LIBUSB_ERROR_INVALID_PARAM:
        return usInvalidParameter;
    default:
        return usOtherError;
    }
}

// A negative error from libusb_get_port_numbers, or a path deeper than six, fails the depth check
// in LocationOf.
bool LocationOfDevice(libusb_device* dev, uint32_t& location) {
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(dev, ports, sizeof ports);
    return TFtdiDeviceLayer::LocationOf(libusb_get_bus_number(dev), ports, depth, location);
}

// One opened adapter with a libftdi context of its own, so the port's worker thread can own it.
class TFtdiDevice : public TUsbDevice {
public:
    // Takes ownership of an already opened ctx; Close releases it.
    explicit TFtdiDevice(ftdi_context* ctx) : ctx_(ctx) {}
    ~TFtdiDevice() override { Close(); }

    // A failed decode is reported separately as usEepromNotProgrammed, while a failed read or
    // value lookup gives usEepromReadFailed.
    int ReadEepromIds(uint16_t& vendorId, uint16_t& productId) override {
        if (!ctx_)
            return usInvalidHandle;
        if (ftdi_read_eeprom(ctx_) < 0)
            return usEepromReadFailed;
        if (ftdi_eeprom_decode(ctx_, 0) < 0)
            return usEepromNotProgrammed;
        int vendor = 0;
        int product = 0;
        if (ftdi_get_eeprom_value(ctx_, VENDOR_ID, &vendor) < 0 || ftdi_get_eeprom_value(ctx_, PRODUCT_ID, &product) < 0)
            return usEepromReadFailed;
        vendorId = static_cast<uint16_t>(vendor);
        productId = static_cast<uint16_t>(product);
        return usOk;
    }
    // ctx_ is null after the first call, so a second Close, or any later call, returns
    // usInvalidHandle; this is why the destructor can always call it.
    int Close() override {
        if (!ctx_)
            return usInvalidHandle;
        ftdi_usb_close(ctx_);
        ftdi_free(ctx_);
        ctx_ = nullptr;
        return usOk;
    }
    int SetBaudRate(int32_t baud) override {
        if (!ctx_)
            return usInvalidHandle;
        return ftdi_set_baudrate(ctx_, baud) < 0 ? usInvalidBaudRate : usOk;
    }
    int SetLine8N1() override { return Do([this] { return ftdi_set_line_property(ctx_, BITS_8, STOP_BIT_1, NONE); }); }
    int SetNoFlowControl() override { return Do([this] { return ftdi_setflowctrl(ctx_, SIO_DISABLE_FLOW_CTRL); }); }
    int SetDtrRts(bool dtr, bool rts) override { return Do([=, this] { return ftdi_setdtr_rts(ctx_, dtr, rts); }); }
    int SetLatencyTimer(uint8_t ms) override { return Do([=, this] { return ftdi_set_latency_timer(ctx_, ms); }); }
    int PurgeReceive() override { return Do([this] { return ftdi_tciflush(ctx_); }); }
    int PurgeTransmit() override { return Do([this] { return ftdi_tcoflush(ctx_); }); }

    int Read(QByteArray& into) override {
        if (!ctx_)
            return usInvalidHandle;
        unsigned char buffer[512];
        const int got = ftdi_read_data(ctx_, buffer, sizeof buffer);
        // A timeout only means no packet arrived within kReadTimeoutMs, so it counts as success
        // with nothing appended.
        if (got == LIBUSB_ERROR_TIMEOUT)
            return usOk;
        if (got < 0)
            return got == -666 ? usDeviceNotFound : StatusOfLibusb(got);
        into.append(reinterpret_cast<const char*>(buffer), got);
        return usOk;
    }
    int Write(const QByteArray& bytes) override {
        if (!ctx_)
            return usInvalidHandle;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        // Loops because a write may take fewer bytes than offered; a result of zero counts as
        // failure, so the loop cannot spin without progress.
        for (int done = 0; done < bytes.size();) {
            const int n = ftdi_write_data(ctx_, data + done, static_cast<int>(bytes.size()) - done);
            if (n <= 0)
                return n == -666 ? usDeviceNotFound : usFailedToWrite;
            done += n;
        }
        return usOk;
    }
    int TransmitterEmpty(bool& empty) override {
        if (!ctx_)
            return usInvalidHandle;
        unsigned short status = 0;
        if (ftdi_poll_modem_status(ctx_, &status) < 0)
            return usIoError;
        empty = (status & kTransmitterEmpty) != 0;
        return usOk;
    }

private:
    // Shared guard for the one-call settings: any negative libftdi result becomes usIoError and
    // the call's own code is dropped.
    int Do(const auto& call) {
        if (!ctx_)
            return usInvalidHandle;
        return call() < 0 ? usIoError : usOk;
    }

    ftdi_context* ctx_;
};

} // namespace

TFtdiDeviceLayer::TFtdiDeviceLayer(uint16_t usbVendorId, uint16_t usbProductId)
    : vendorId_(usbVendorId), productId_(usbProductId) {}

TFtdiDeviceLayer::~TFtdiDeviceLayer() {
    ForgetDevices();
    if (ctx_)
        ftdi_free(ctx_);
}

// Because each port must be 1..15, a zero nibble can only mean the path has ended, so paths of
// different depth never share a value. Bus 3 with ports 1.2.5 gives 0x03000000 | 0x00100000 |
// 0x00020000 | 0x00005000 = 0x03125000.
bool TFtdiDeviceLayer::LocationOf(uint8_t bus, const uint8_t* ports, int depth, uint32_t& location) {
    if (bus > 0x7F || depth <= 0 || depth > 6)
        return false;
    uint32_t value = static_cast<uint32_t>(bus) << 24;
    for (int i = 0; i < depth; ++i) {
        if (ports[i] == 0 || ports[i] > 0xF)
            return false;
        value |= static_cast<uint32_t>(ports[i]) << (20 - 4 * i);
    }
    location = value;
    return true;
}

// Drops the references DeviceCount took, so indices from an earlier listing stop being valid.
void TFtdiDeviceLayer::ForgetDevices() {
    for (libusb_device* dev : devices_)
        libusb_unref_device(dev);
    devices_.clear();
}

// A machine without USB support simply has no adapters; that is not worth an error box.
int TFtdiDeviceLayer::DeviceCount(uint32_t& count) {
    // The previous listing is forgotten first, so a failed scan leaves count 0 and every index out
    // of range.
    ForgetDevices();
    count = 0;
    if (!ctx_)
        ctx_ = ftdi_new();
    if (!ctx_)
        return usOk;
    ftdi_device_list* list = nullptr;
    const int found = ftdi_usb_find_all(ctx_, &list, vendorId_, productId_);
    if (found < 0)
        return found == -3 ? usInsufficientResources : usIoError;
    for (ftdi_device_list* d = list; d; d = d->next)
        devices_.push_back(libusb_ref_device(d->dev));
    ftdi_list_free(&list);
    count = static_cast<uint32_t>(devices_.size());
    return usOk;
}

int TFtdiDeviceLayer::DeviceLocation(uint32_t index, uint32_t& location) {
    if (index >= devices_.size())
        return usDeviceNotFound;
    return LocationOfDevice(devices_[index], location) ? usOk : usOtherError;
}

// ctx_ can be null only while devices_ is empty, so the index check returns before the null
// context could be used.
int TFtdiDeviceLayer::DeviceDescription(uint32_t index, QString& description) {
    if (index >= devices_.size())
        return usDeviceNotFound;
    char text[65] = {};
    const int result = ftdi_usb_get_strings(ctx_, devices_[index], nullptr, 0, text, sizeof text, nullptr, 0);
    if (result < 0)
        return result == -4 ? usDeviceNotOpened : usIoError;
    description = QString::fromLatin1(text);
    return usOk;
}

// Works without a prior DeviceCount. The list is freed on every path and the context on every
// failure; only a successful open hands the context to the new device, with its timeouts already
// set.
int TFtdiDeviceLayer::OpenByLocation(uint32_t location, std::unique_ptr<TUsbDevice>& device) {
    ftdi_context* ctx = ftdi_new();
    if (!ctx)
        return usInsufficientResources;
    ftdi_device_list* list = nullptr;
    libusb_device* match = nullptr;
    if (ftdi_usb_find_all(ctx, &list, vendorId_, productId_) > 0)
        for (ftdi_device_list* d = list; d && !match; d = d->next)
            if (uint32_t l = 0; LocationOfDevice(d->dev, l) && l == location)
                match = d->dev;
    int status = match ? usOk : usDeviceNotFound;
    if (match && ftdi_usb_open_dev(ctx, match) < 0)
        status = usDeviceNotOpened;
    ftdi_list_free(&list);
    if (status != usOk) {
        ftdi_free(ctx);
        return status;
    }
    ctx->usb_read_timeout = kReadTimeoutMs;
    ctx->usb_write_timeout = kWriteTimeoutMs;
    device = std::make_unique<TFtdiDevice>(ctx);
    return usOk;
}
