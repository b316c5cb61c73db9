// Choosing the interface before an operation and opening it, with the operator's messages.
#include <gtest/gtest.h>

#include "comms/ConnectionSetup.h"
#include "comms/SerialPortBackend.h"
#include "comms/SerialUsbComms.h"
#include "comms/UsbPortBackend.h"
#include "image/ProductInfo.h"
#include "tests/support/ScriptedOperatorUi.h"
#include "tests/unit/comms/CommsFakes.h"
#include "tests/unit/comms/Pty.h"

namespace {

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
        for (int i = 0; i < c.kitAdapters; ++i)
            usb.adapters << QStringLiteral("%1-Kit").arg(100 + i);
        TSerialUsbComms comms(&serial, &usb, {}, {});
        TScriptedOperatorUi ui;
        ProductInfo file;
        file.rs232Interface = c.rs232;
        file.usbInterface = c.usbInterface;
        TLinkState link;
        EXPECT_EQ(DetectInterface(comms, ui, file, c.viaBaseCard, false, link), c.kind != ikNone);
        EXPECT_EQ(link.interfaceKind, c.kind);
        EXPECT_EQ(link.usbSerialNumber, c.kitAdapters == 1 ? "100" : "");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui.shown.empty());
        } else {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].what, "error");
            EXPECT_EQ(ui.shown[0].text, c.message);
        }
    }
}

TEST(ConnectionSetup, IgnoringUsbMakesNoLibraryCallAndUsesRs232) {
    TFakeUsbLayer layer;
    layer.adapters = {{1, "Kit", kKitVendorId, kKitProductId}};
    TScriptedOperatorUi ui;
    TUsbPortBackend usb(layer, ui);
    TFakePort serial;
    TSerialUsbComms comms(&serial, &usb, {}, {});
    ProductInfo file; // neither interface flag set
    TLinkState link;
    EXPECT_TRUE(DetectInterface(comms, ui, file, true, true, link));
    EXPECT_EQ(link.interfaceKind, ikRs232);
    EXPECT_EQ(layer.calls, 0);
}

TEST(ConnectionSetup, OpeningSpeedFollowsTheRoute) {
    EXPECT_EQ(TargetOpenBaud(mlSubSystem, false), 57600);
    EXPECT_EQ(TargetOpenBaud(mlSubSystem, true), 57600);
    EXPECT_EQ(TargetOpenBaud(mlFlash256K, true), 38400);
    EXPECT_EQ(TargetOpenBaud(mlFlash512K, false), 9600);
}

struct TOpenFixture : ::testing::Test {
    TFakePort serial;
    TFakePort usb;
    TSerialUsbComms comms{&serial, &usb, {}, {}};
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

    link.interfaceKind = ikUsb;
    EXPECT_TRUE(OpenTargetPort(comms, ui, {4, {}}, mlFlash256K, true, link));
    EXPECT_FALSE(serial.open);
    EXPECT_TRUE(usb.open);
    EXPECT_EQ(usb.Baud(), 38400);
    EXPECT_TRUE(ui.shown.empty());

    link.interfaceKind = ikNone;
    EXPECT_FALSE(OpenTargetPort(comms, ui, {4, {}}, mlFlash256K, true, link));
    EXPECT_FALSE(usb.open);
    EXPECT_FALSE(link.portReady);
}

TEST_F(TOpenFixture, FailureMessages) {
    serial.failOpen = usb.failOpen = true;
    struct Case {
        TInterfaceKind kind;
        TSerialPortChoice port;
        QString message;
    } cases[] = {
        {ikRs232, {4, {}}, "Error - Unable to open the selected COM PORT 4"},
        {ikRs232, {0, {}}, "Error - Unable to open the selected COM PORT 0"},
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

TEST(ConnectionSetup, ComNumberOutsideTheRangeDoesNotWrapOntoAnotherPort) {
    TFakePort serial;
    TSerialUsbComms comms(&serial, nullptr, {}, {});
    TScriptedOperatorUi ui;
    TLinkState link;
    link.interfaceKind = ikRs232;
    OpenTargetPort(comms, ui, {65537, {}}, mlFlash256K, false, link);
    EXPECT_EQ(serial.comNumber, 0);
}

TEST(ConnectionSetup, RealPortByPathAndABusyOne) {
    TPty pty;
    ASSERT_TRUE(pty.Ok());
    TSerialPortBackend first;
    TSerialPortBackend second;
    TSerialUsbComms a(&first, nullptr, {}, {});
    TSerialUsbComms b(&second, nullptr, {}, {});
    TScriptedOperatorUi ui;
    TLinkState link;
    link.interfaceKind = ikRs232;
    ASSERT_TRUE(OpenTargetPort(a, ui, {1, pty.Path()}, mlSubSystem, false, link));
    EXPECT_EQ(a.Baud(), 57600);
    EXPECT_FALSE(OpenTargetPort(b, ui, {1, pty.Path()}, mlSubSystem, false, link));
    EXPECT_EQ(ui.Texts(), QStringList{"Error - Unable to open the selected COM PORT " + pty.Path()});
}

} // namespace
