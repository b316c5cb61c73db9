// Finding the kit's adapter through the adapter library, its error boxes included.
#include "comms/FtdiDeviceLayer.h"
#include "comms/SerialUsbComms.h"
#include "comms/UsbAdapterSearch.h"
#include "comms/UsbPortBackend.h"
#include "tests/support/CommsFakes.h"
#include "tests/support/ScriptedOperatorUi.h"

#include <gtest/gtest.h>

namespace {

// Short names for the kit's vendor and product IDs, used throughout the search tests.
constexpr uint16_t kKitV = kKitVendorId;
constexpr uint16_t kKitP = kKitProductId;

// A fake kit adapter at the given location. The description can be changed to test how it is
// listed.
TFakeAdapter Kit(uint32_t location, const QString& description = "Kit Adapter") {
    return {location, description, kKitV, kKitP};
}

// A fake adapter with different IDs, which the search must pass over.
TFakeAdapter Other(uint32_t location) {
    return {location, "USB Serial Port", 0x0403, 0x6001};
}

// The text is the given name, then " - ", then the status text, with "..." at the end. Codes 8 and
// 9 have no hyphen, and 17 has its own text. Codes 18 and -1 give an empty string. A trailing
// space in the name is kept, which is why "FT_EE_Read " gives a double space.
TEST(UsbSearch, StatusTexts) {
    EXPECT_EQ(UsbErrorText("FT_Close", 1), "FT_Close - Invalid handle...");
    EXPECT_EQ(UsbErrorText("FT_EE_Read ", 11), "FT_EE_Read  - EEPROM read failed...");
    EXPECT_EQ(UsbErrorText("X", 8), "X Device not opened for erase...");
    EXPECT_EQ(UsbErrorText("X", 9), "X Device not opened for write...");
    EXPECT_EQ(UsbErrorText("X", 17), "X - Other error ...");
    EXPECT_EQ(UsbErrorText("X", 18), "");
    EXPECT_EQ(UsbErrorText("X", -1), "");
}

// One search scenario: the fake adapters, the status the count returns, and whether a kit adapter
// should be found. It also holds the location text expected and the error boxes expected, in
// order.
struct TSearchCase {
    const char* name;
    std::vector<TFakeAdapter> adapters;
    int countStatus;
    bool found;
    QString text;
    QStringList boxes;
};

TEST(UsbSearch, FindsExactlyOneKitAdapter) {
    TFakeAdapter busy = Kit(0x01100000);
    busy.openStatus = usDeviceNotOpened;
    TFakeAdapter badEeprom = Kit(0x01200000);
    badEeprom.eepromStatus = usEepromReadFailed;
    TFakeAdapter noDescription = Kit(0x01300000);
    noDescription.descriptionStatus = usDeviceNotFound;
    TFakeAdapter strangeStatus = Other(0x01400000);
    strangeStatus.closeStatus = 42;

    // The search needs exactly one kit adapter: two give no result. A busy adapter raises three
    // boxes (open, EEPROM read, close) but does not stop a free one beside it from being found. A
    // failing description still finds the adapter; 19922944 is its location 0x01300000 in decimal.
    // An unknown close status shows one empty box, and a failed count shows one box.
    const TSearchCase cases[] = {
        {"nothing attached", {}, usOk, false, "", {}},
        {"one kit adapter", {Kit(17891328)}, usOk, true, "17891328", {}},
        {"another device and a kit adapter", {Other(1), Kit(2)}, usOk, true, "2", {}},
        {"two kit adapters", {Kit(1), Kit(2)}, usOk, false, "", {}},
        {"a hyphen in the description", {Kit(5, "Kit-Adapter-2")}, usOk, true, "5", {}},
        {"a busy kit adapter",
         {busy},
         usOk,
         false,
         "",
         {"Open_USB_Device_By_Device_Location - Device not opened...", "FT_EE_Read  - Invalid handle...",
          "FT_Close - Invalid handle..."}},
        {"a busy adapter beside a free one",
         {busy, Kit(7)},
         usOk,
         true,
         "7",
         {"Open_USB_Device_By_Device_Location - Device not opened...", "FT_EE_Read  - Invalid handle...",
          "FT_Close - Invalid handle..."}},
        {"a failing EEPROM read", {badEeprom}, usOk, false, "", {"FT_EE_Read  - EEPROM read failed..."}},
        {"a failing description",
         {noDescription},
         usOk,
         true,
         "19922944",
         {"GetFTDeviceDescription - Device not found..."}},
        {"a status the table does not know", {strangeStatus}, usOk, false, "", {""}},
        {"counting fails", {Kit(1)}, usIoError, false, "", {"GetFTDeviceCount - General IO error..."}},
    };
    // Each case builds its own layer, UI, backend and comms, so no boxes or location carry over
    // between cases. The text starts as "stale" to show it is overwritten even when nothing is
    // found.
    for (const TSearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeUsbLayer layer;
        layer.adapters = c.adapters;
        layer.countStatus = c.countStatus;
        TScriptedOperatorUi ui;
        TUsbPortBackend usb(layer, ui);
        TSerialUsbComms comms(nullptr, &usb);
        QString text = "stale";
        EXPECT_EQ(comms.FindUsbAdapter(text), c.found);
        EXPECT_EQ(text, c.text);
        // When nothing is found, the location stays at the fresh backend's -1. When something is
        // found, it equals the reported text read as a number.
        EXPECT_EQ(usb.UsbDeviceLocation(), c.found ? c.text.toInt() : -1);
        EXPECT_EQ(ui.Texts(), c.boxes);
        // The message window's error kind: the error picture and one OK button.
        for (const auto& shown : ui.shown)
            EXPECT_EQ(shown.what, "error");
    }
}

// ListUsbAdapters keeps a state between calls and lists entries as "location-description". When a
// step fails, the value that state held from earlier is used instead.
TEST(UsbSearch, AFailingStepLeavesThePreviousValuesInUse) {
    TFakeUsbLayer layer;
    TScriptedOperatorUi ui;
    TUsbSearchState state;
    QStringList list;
    layer.adapters = {Kit(10, "First")};
    ListUsbAdapters(layer, ui, state, kKitV, kKitP, list);
    EXPECT_EQ(list, QStringList{"10-First"});

    // The count fails: the count held from the last search is used.
    layer.countStatus = usIoError;
    list.clear();
    ListUsbAdapters(layer, ui, state, kKitV, kKitP, list);
    EXPECT_EQ(list, QStringList{"10-First"});

    // The location fails: the current location stays, so the entry names the last one.
    layer.countStatus = usOk;
    layer.adapters = {Kit(10, "First"), Kit(11, "Second")};
    layer.adapters[1].locationStatus = usDeviceNotFound;
    list.clear();
    ui.shown.clear();
    ListUsbAdapters(layer, ui, state, kKitV, kKitP, list);
    // Two entries are listed because the count worked. The second entry's location call failed, so
    // it repeats the first one's location, 10, and only that failure raises a box.
    EXPECT_EQ(list, (QStringList{"10-First", "10-Second"}));
    EXPECT_EQ(ui.Texts(), QStringList{"GetFTDeviceLocation - Device not found..."});
}

// A later search that finds zero or several kit adapters returns false but keeps the location from
// the last successful search, here 3.
TEST(UsbSearch, NewFindReplacesTheLocationOnlyWhenItFindsOneAgain) {
    TFakeUsbLayer layer;
    TScriptedOperatorUi ui;
    TUsbPortBackend usb(layer, ui);
    TSerialUsbComms comms(nullptr, &usb);
    QString text;
    layer.adapters = {Kit(3)};
    ASSERT_TRUE(comms.FindUsbAdapter(text));
    layer.adapters = {Kit(3), Kit(4)};
    EXPECT_FALSE(comms.FindUsbAdapter(text));
    EXPECT_EQ(usb.UsbDeviceLocation(), 3);
    layer.adapters = {};
    EXPECT_FALSE(comms.FindUsbAdapter(text));
    EXPECT_EQ(usb.UsbDeviceLocation(), 3);
}

} // namespace

namespace {

// The bus fills the top byte, and each port on the path fills the next 4 bits down. Bus 1 with
// ports 2 and 4 gives 0x01240000. Bus 127 with six ports of 15 fills all 31 bits, giving
// 0x7FFFFFFF. Seven ports, a port of 16, bus 128 or an empty path are all refused.
TEST(FtdiLayer, LocationPacksBusAndPortPath) {
    const struct {
        uint8_t bus;
        std::vector<uint8_t> ports;
        bool ok;
        uint32_t location;
    } cases[] = {
        {1, {2, 4}, true, 0x01240000},
        {3, {1}, true, 0x03100000},
        {127, {15, 15, 15, 15, 15, 15}, true, 0x7FFFFFFF},
        {1, {1, 2, 3, 4, 5, 6, 7}, false, 0}, // deeper than six hubs
        {1, {16}, false, 0},
        {128, {1}, false, 0},
        {1, {}, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t location = 0;
        EXPECT_EQ(
            TFtdiDeviceLayer::LocationOf(c.bus, c.ports.data(), static_cast<int>(c.ports.size()), location),
            c.ok);
        // The location is only compared on success, because nothing is said of its value after a
        // refusal.
        if (c.ok) {
            EXPECT_EQ(location, c.location);
        }
    }
}

// The real library with IDs no device has: what a machine without the kit sees.
TEST(FtdiLayer, NoAdapterIsNoErrorAndOpeningFails) {
    // The real layer, given IDs that no device has.
    TFtdiDeviceLayer layer(0xFFFF, 0xFFFF);
    uint32_t count = 99;
    // Finding no device is not an error: the count succeeds and overwrites 99 with 0. Asking for
    // index 0, or opening a location, reports device not found and leaves no device.
    EXPECT_EQ(layer.DeviceCount(count), usOk);
    EXPECT_EQ(count, 0u);
    uint32_t location = 0;
    EXPECT_EQ(layer.DeviceLocation(0, location), usDeviceNotFound);
    std::unique_ptr<TUsbDevice> device;
    EXPECT_EQ(layer.OpenByLocation(0x01100000, device), usDeviceNotFound);
    EXPECT_FALSE(device);

    TScriptedOperatorUi ui;
    TUsbPortBackend usb(layer, ui);
    TSerialUsbComms comms(nullptr, &usb);
    QString text;
    EXPECT_FALSE(comms.FindUsbAdapter(text));
    // The backend's search then fails quietly with no error box, and opening the USB port throws
    // TPortError.
    EXPECT_TRUE(ui.shown.empty());
    comms.SelectPort(pkUsb);
    EXPECT_THROW(comms.SetOpen(true), TPortError);
}

} // namespace
