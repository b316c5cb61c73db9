// Finding the programming kit's adapter among the attached USB serial devices, with an error
// box for every failing library call (the search goes on after each).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class TOperatorQuestions;
class TUsbDeviceLayer;

constexpr uint16_t kKitVendorId = 0x3B7E;
constexpr uint16_t kKitProductId = 0x0001;

// What the search remembers between calls; a failing step leaves the previous value in use.
struct TUsbSearchState {
    uint32_t deviceCount = 0;
    uint32_t location = 0;
    QString description; // at most 64 characters
};

// "GetFTDeviceCount - Device not found..." and the like; empty for a status above 17.
QString UsbErrorText(const QString& routine, int status);
// The message window in its error kind (error picture, one OK) for any status other than 0.
void UsbErrorReport(TOperatorQuestions& ui, const QString& routine, int status);
// Appends "location-description" for each device whose EEPROM IDs are these, in index order.
void ListUsbAdapters(TUsbDeviceLayer& layer, TOperatorQuestions& ui, TUsbSearchState& state,
                     uint16_t vendorId, uint16_t productId, QStringList& list);
