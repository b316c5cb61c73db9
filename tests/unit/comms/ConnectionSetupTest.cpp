// Choosing the interface before an operation and opening it, with the operator's messages.
#include "comms/ConnectionSetup.h"

#include "comms/SerialPortBackend.h"
#include "comms/SerialUsbComms.h"
#include "comms/UsbPortBackend.h"
#include "image/ProductInfo.h"
#include "sim/Pty.h"
#include "tests/support/CommsFakes.h"
#include "tests/support/ScriptedOperatorUi.h"

#include <gtest/gtest.h>

namespace {

// Each row sets the file's RS232 and USB flags, how many kit adapters the fake USB port reports
// and whether the route goes through the base card, then checks the interface chosen and the one
// error shown, if any.
TEST(ConnectionSetup, DecisionTable) {
    struct Case {
        bool rs232;
        int kitAdapters;
        bool viaBaseCard;
        bool usbInterface;
        TInterfaceKind kind;
        QString message;
    } cases[] = {
        {false, 0, true, true, ikNone, "USB Connection Failed"},
        {false, 0, false, false, ikNone, "USB Connection Failed"},
        {false, 2, true, true, ikNone, "USB Connection Failed"}, // two adapters: none found
        {true, 0, false, false, ikRs232, ""},
        {true, 0, true, true, ikRs232, ""},
        {false, 1, true, false, ikUsb, ""},
        {true, 1, false, true, ikUsb, ""},
        {true, 1, true, false, ikUsb, ""},
        {true, 1, false, false, ikRs232, ""},
        {false, 1, false, false, ikNone, "No USB/RS232 Interface Defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rs232 " << c.rs232 << " adapters " << c.kitAdapters << " via "
                                        << c.viaBaseCard << " usb " << c.usbInterface);
        TFakePort serial;
        TFakePort usb;
        // Adapters are named "100-Kit", "101-Kit" and so on, so the single-adapter rows expect
        // "100", the text before the dash.
        for (int i = 0; i < c.kitAdapters; ++i)
            usb.adapters << QStringLiteral("%1-Kit").arg(100 + i);
        TSerialUsbComms comms(&serial, &usb);
        TScriptedOperatorUi ui;
        ProductInfo file;
        file.rs232Interface = c.rs232;
        file.usbInterface = c.usbInterface;
        TLinkState link;
        // The fifth argument stays false here; the next test sets it to true to leave USB out of
        // the choice.
        EXPECT_EQ(DetectInterface(comms, ui, file, c.viaBaseCard, false, link), c.kind != ikNone);
        EXPECT_EQ(link.interfaceKind, c.kind);
        EXPECT_EQ(link.usbSerialNumber, c.kitAdapters == 1 ? "100" : "");
        // A successful choice shows nothing, and a failed one shows exactly one error.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui.shown.empty());
        } else {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].what, "error");
            EXPECT_EQ(ui.shown[0].text, c.message);
        }
    }
}

// Although the fake layer lists a kit adapter and the route is through the base card, ignoring USB
// picks RS232 with neither interface flag set and makes no call into the USB layer.
TEST(ConnectionSetup, IgnoringUsbMakesNoLibraryCallAndUsesRs232) {
    TFakeUsbLayer layer;
    layer.adapters = {{1, "Kit", kKitVendorId, kKitProductId}};
    TScriptedOperatorUi ui;
    TUsbPortBackend usb(layer, ui);
    TFakePort serial;
    TSerialUsbComms comms(&serial, &usb);
    ProductInfo file; // neither interface flag set
    TLinkState link;
    EXPECT_TRUE(DetectInterface(comms, ui, file, true, true, link));
    EXPECT_EQ(link.interfaceKind, ikRs232);
    EXPECT_EQ(layer.calls, 0);
}

// The subsystem opens at 57600 on either route, and the flash layouts open at 38400 with the last
// argument true and at 9600 with it false.
TEST(ConnectionSetup, OpeningSpeedFollowsTheRoute) {
    EXPECT_EQ(TargetOpenBaud(mlSubSystem, false), 57600);
    EXPECT_EQ(TargetOpenBaud(mlSubSystem, true), 57600);
    EXPECT_EQ(TargetOpenBaud(mlFlash256K, true), 38400);
    EXPECT_EQ(TargetOpenBaud(mlFlash512K, false), 9600);
}

// One comms object and one link state are shared across the steps of a test, so each step starts
// from what the step before left open.
struct TOpenFixture : ::testing::Test {
    TFakePort serial;
    TFakePort usb;
    TSerialUsbComms comms{&serial, &usb};
    TScriptedOperatorUi ui;
    TLinkState link;
};

TEST_F(TOpenFixture, OpensTheDecidedPortAtItsSpeed) {
    link.interfaceKind = ikRs232;
    EXPECT_TRUE(OpenTargetPort(comms, ui, {4, {}}, mlFlash256K, false, link));
    EXPECT_TRUE(link.portReady);
    EXPECT_EQ(comms.Selected(), pkSerial);
    EXPECT_EQ(serial.comNumber, 4);
    EXPECT_EQ(serial.Baud(), 9600);

    // Switching to USB on the same comms object closes the serial port that the step before
    // opened.
    link.interfaceKind = ikUsb;
    EXPECT_TRUE(OpenTargetPort(comms, ui, {4, {}}, mlFlash256K, true, link));
    EXPECT_FALSE(serial.open);
    EXPECT_TRUE(usb.open);
    EXPECT_EQ(usb.Baud(), 38400);
    EXPECT_TRUE(ui.shown.empty());

    // ikNone opens nothing, closes the USB port and clears portReady.
    link.interfaceKind = ikNone;
    EXPECT_FALSE(OpenTargetPort(comms, ui, {4, {}}, mlFlash256K, true, link));
    EXPECT_FALSE(usb.open);
    EXPECT_FALSE(link.portReady);
}

TEST_F(TOpenFixture, FailureMessages) {
    // Both fakes refuse to open, so every row takes the failure path; portReady is set before each
    // call to show that a failure clears it.
    serial.failOpen = usb.failOpen = true;
    struct Case {
        TInterfaceKind kind;
        TSerialPortChoice port;
        // When a device path is stored, the message names that path instead of the number.
        QString message;
    } cases[] = {
        {ikRs232, {4, {}}, "Error - Unable to open the selected COM PORT 4"},
        {ikRs232, {5, "/dev/pts/99"}, "Error - Unable to open the selected COM PORT /dev/pts/99"},
        {ikUsb, {4, {}}, "Error - Unable to open USB Port"},
    };
    for (const Case& c : cases) {
        ui.shown.clear();
        link.interfaceKind = c.kind;
        link.portReady = true;
        EXPECT_FALSE(OpenTargetPort(comms, ui, c.port, mlFlash256K, false, link));
        EXPECT_FALSE(link.portReady);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].what, "error");
        EXPECT_EQ(ui.shown[0].text, c.message);
    }
}

// A stored number that can name no port (0, or one that would wrap onto another port) asks
// for one of the ports present up to COM50; the answer holds for this opening only.
TEST_F(TOpenFixture, AnInvalidStoredPortAsksForAPresentOne) {
    const auto present = [] {
        // COM65 is not among the entries offered, and the entries come sorted by number.
        return ComPortItems({"/dev/ttyS2", "/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0"}); // COM3, 34, 1, 65
    };
    const auto none = [] { return QList<TComPortItem>{}; };
    struct Case {
        const char* name;
        TInterfaceKind kind;
        int32_t stored;
        std::function<QList<TComPortItem>()> ports;
        bool ok;
        // The entry the scripted operator picks, e.g. 2 picks COM34.
        int index;
        QString asked; // the entries the question offers, when it is asked
        int opened;    // the COM number opened; 0: nothing opened
    } cases[] = {
        {"OK on the first entry", ikRs232, 0, present, true, 0, "COM1,COM3,COM34", 1},
        {"OK on another entry", ikRs232, 0, present, true, 2, "COM1,COM3,COM34", 34},
        {"Cancel", ikRs232, 0, present, false, 0, "COM1,COM3,COM34", 0},
        {"no port present", ikRs232, 0, none, true, 0, "", 0},
        {"negative", ikRs232, -3, present, true, 1, "COM1,COM3,COM34", 3},
        {"beyond 16 bits", ikRs232, 65537, present, true, 0, "COM1,COM3,COM34", 1},
        {"a port that is not there", ikRs232, 7, present, true, 0, "", 7},
        {"over USB", ikUsb, 0, present, true, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakePort serialPort;
        TFakePort usbPort;
        TSerialUsbComms setup(&serialPort, &usbPort);
        TScriptedOperatorUi operatorUi;
        operatorUi.selectPortOk = c.ok;
        operatorUi.selectPortIndex = c.index;
        TLinkState state;
        state.interfaceKind = c.kind;
        const bool opened =
            OpenTargetPort(setup, operatorUi, {c.stored, {}}, mlFlash256K, false, state, c.ports);
        // Only RS232 with a stored number of zero or less, or above 0xFFFF, asks; 65537 asks,
        // while 7 is opened as stored even though no such port is present.
        const bool asked = c.kind == ikRs232 && (c.stored <= 0 || c.stored > 0xFFFF);
        EXPECT_EQ(operatorUi.Events("selectport:"),
                  asked ? QStringList{"selectport:" + c.asked} : QStringList{});
        // Over USB the call succeeds while the serial fake stays closed.
        EXPECT_EQ(opened, c.opened != 0 || c.kind == ikUsb);
        EXPECT_EQ(serialPort.open, c.opened != 0);
        if (c.kind == ikRs232) {
            // -1 is the fake's COM number when none has been set.
            EXPECT_EQ(serialPort.comNumber, c.opened != 0 ? c.opened : -1);
        }
        // A failed opening, whether the operator cancelled or there was no port to pick, names the
        // stored number, e.g. "COM PORT 0", not an entry.
        if (!opened) {
            EXPECT_EQ(
                operatorUi.Texts(),
                QStringList{QStringLiteral("Error - Unable to open the selected COM PORT %1").arg(c.stored)});
        }
    }
}

// The first backend takes the pty slave at the subsystem's 57600, and a second backend opening the
// same path fails with the path in its message.
TEST(ConnectionSetup, RealPortByPathAndABusyOne) {
    TPty pty;
    QString error;
    ASSERT_TRUE(pty.Open(9600, error)) << qPrintable(error);
    TSerialPortBackend first;
    TSerialPortBackend second;
    TSerialUsbComms a(&first, nullptr);
    TSerialUsbComms b(&second, nullptr);
    TScriptedOperatorUi ui;
    TLinkState link;
    link.interfaceKind = ikRs232;
    ASSERT_TRUE(OpenTargetPort(a, ui, {1, pty.SlavePath()}, mlSubSystem, false, link));
    EXPECT_EQ(a.Baud(), 57600);
    EXPECT_FALSE(OpenTargetPort(b, ui, {1, pty.SlavePath()}, mlSubSystem, false, link));
    EXPECT_EQ(ui.Texts(), QStringList{"Error - Unable to open the selected COM PORT " + pty.SlavePath()});
}

} // namespace
