/*
 * Walks the attached adapters through the device layer, opening each one by location to read the
 * vendor and product IDs from its EEPROM, and collects those that match. Every status goes to
 * UsbErrorReport, which shows one error box per failing call, and the loop carries on. What the
 * search last learned lives in TUsbSearchState, so a failed count, location or description falls
 * back on the earlier value.
 */
#include "comms/UsbAdapterSearch.h"

#include "comms/UsbDeviceLayer.h"
#include "operator/OperatorQuestions.h"

#include <memory>

namespace {

constexpr int kDescriptionMax = 64;

// Indexed by status, 0 to 17 as in TUsbStatus. Entry 0 is empty, so a success status yields the
// routine name alone.
const char* const kStatusTexts[] = {
    "",
    " - Invalid handle...",
    " - Device not found...",
    " - Device not opened...",
    " - General IO error...",
    " - Insufficient resources...",
    " - Invalid parameter...",
    " - Invalid baud rate...",
    " Device not opened for erase...",
    " Device not opened for write...",
    " - Failed to write...",
    " - EEPROM read failed...",
    " - EEPROM write failed...",
    " - EEPROM erase failed...",
    " - EEPROM not present...",
    " - EEPROM not programmed...",
    " - Invalid arguments...",
    " - Other error ...",
};

} // namespace

QString UsbErrorText(const QString& routine, int status) {
    // Keeps the table index in range; any other number gives an empty text.
    if (status < 0 || status > usOtherError)
        return {};
    return routine + QLatin1String(kStatusTexts[status]);
}

void UsbErrorReport(TOperatorQuestions& ui, const QString& routine, int status) {
    if (status != usOk)
        ui.ShowMessageForm(mkError, UsbErrorText(routine, status));
}

void ListUsbAdapters(TUsbDeviceLayer& layer, TOperatorQuestions& ui, TUsbSearchState& state,
                     uint16_t vendorId, uint16_t productId, QStringList& list) {
    uint32_t count = state.deviceCount;
    int status = layer.DeviceCount(count);
    if (status == usOk)
        state.deviceCount = count;
    UsbErrorReport(ui, QStringLiteral("GetFTDeviceCount"), status);
    // When the fresh count cannot be read, the last known count is used: a count of 2 from before
    // still walks indexes 0 and 1.
    for (uint32_t i = 0; i < state.deviceCount; ++i) {
        uint32_t location = 0;
        status = layer.DeviceLocation(i, location);
        if (status == usOk)
            state.location = location;
        UsbErrorReport(ui, QStringLiteral("GetFTDeviceLocation"), status);

        std::unique_ptr<TUsbDevice> device;
        // If the location read failed, the previous location is opened again.
        status = layer.OpenByLocation(state.location, device);
        UsbErrorReport(ui, QStringLiteral("Open_USB_Device_By_Device_Location"), status);
        if (status != usOk)
            device.reset();

        // The IDs are reset before the read, so a device whose EEPROM cannot be read never matches.
        uint16_t eepromVendor = 0;
        uint16_t eepromProduct = 0;
        status = device ? device->ReadEepromIds(eepromVendor, eepromProduct) : usInvalidHandle;
        if (status != usOk)
            eepromVendor = eepromProduct = 0;
        UsbErrorReport(ui, QStringLiteral("FT_EE_Read "), status);
        UsbErrorReport(ui, QStringLiteral("FT_Close"), device ? device->Close() : usInvalidHandle);
        device.reset();

        QString description;
        status = layer.DeviceDescription(i, description);
        if (status == usOk)
            state.description = description.left(kDescriptionMax);
        UsbErrorReport(ui, QStringLiteral("GetFTDeviceDescription"), status);

        // For example, a device at location 4 with the description "Kit" is listed as "4-Kit".
        if (eepromVendor == vendorId && eepromProduct == productId)
            list.append(QStringLiteral("%1-%2").arg(state.location).arg(state.description));
    }
}
