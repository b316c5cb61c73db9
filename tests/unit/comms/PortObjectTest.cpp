// The port object's routing, selection and event delivery, over ports whose traffic the test
// makes up.
#include <gtest/gtest.h>

#include "comms/SerialUsbComms.h"
#include "tests/support/CommsFakes.h"
#include "tests/unit/comms/PortWait.h"

namespace {

// Each test gets fresh fakes and a comms object with the listener attached; it is held by pointer
// so a test can destroy it and check what follows.
struct TPortObjectFixture : ::testing::Test {
    TFakePort serial;
    TFakePort usb;
    TPortEvents events;
    std::unique_ptr<TSerialUsbComms> comms = Make(&serial, &usb);

    std::unique_ptr<TSerialUsbComms> Make(TPortBackend* s, TPortBackend* u) {
        auto made = std::make_unique<TSerialUsbComms>(s, u);
        made->SetListener(&events);
        return made;
    }
};

// Before any port is selected, setters do nothing, getters return 0 or false, no backend is
// opened, and the armed trigger never fires.
TEST_F(TPortObjectFixture, NothingSelectedIsAHarmlessNoOp) {
    EXPECT_EQ(comms->Selected(), pkNone);
    comms->SetOpen(true);
    comms->SetBaud(9600);
    comms->PutString("abc");
    comms->ArmOutBuffFreeTrigger();
    comms->FlushInBuffer();
    EXPECT_FALSE(comms->Open());
    EXPECT_EQ(comms->Baud(), 0);
    EXPECT_EQ(comms->OutBuffFree(), 0);
    EXPECT_EQ(comms->OutSize(), 0);
    EXPECT_EQ(comms->GetChar(), 0);
    EXPECT_EQ(serial.opens + usb.opens, 0);
    // Settle lets any stray event arrive before the check that none came.
    Settle(20);
    EXPECT_EQ(events.outFree, 0);
}

// Selecting a port closes both ports, so switching to USB closes the serial port opened just
// before.
TEST_F(TPortObjectFixture, SelectingClosesBothAndRoutesToTheChosenOne) {
    comms->SelectPort(pkSerial);
    comms->SetOpen(true);
    ASSERT_TRUE(serial.open);
    EXPECT_EQ(comms->SelectPort(pkUsb), pkUsb);
    EXPECT_FALSE(serial.open);
    EXPECT_FALSE(usb.open);

    // Serial-only settings do not reach the serial fake while USB is selected.
    comms->SetComNumber(5); // a COM number means nothing to the USB port
    comms->SetDevicePath("/dev/null");
    EXPECT_EQ(serial.comNumber, -1);
    EXPECT_TRUE(serial.devicePath.isEmpty());

    comms->SetBaud(57600);
    comms->SetOpen(true);
    comms->PutChar(0x55);
    comms->PutString("AB");
    EXPECT_EQ(usb.sent, QByteArray("\x55" "AB"));
    EXPECT_EQ(usb.Baud(), 57600);
    EXPECT_EQ(comms->OutSize(), 1024);
    EXPECT_TRUE(serial.sent.isEmpty());
}

// Two injections before the loop runs yield one report of 3, and reports come only from the event
// loop, never from inside Inject.
TEST_F(TPortObjectFixture, EventsAreAsynchronousAndCountOnlyNewBytes) {
    comms->SelectPort(pkSerial);
    comms->SetOpen(true);
    serial.Inject("ab");
    serial.Inject("c");
    EXPECT_TRUE(events.avail.empty()); // never from inside a call
    ASSERT_TRUE(WaitUntil([&] { return !events.avail.empty(); }));
    Settle(10);
    EXPECT_EQ(events.avail, std::vector<uint16_t>{3});
    EXPECT_EQ(comms->GetChar(), 'a');
    EXPECT_EQ(comms->GetChar(), 'b');
    EXPECT_EQ(comms->GetChar(), 'c');
    // Once the buffer is empty GetChar returns 0.
    EXPECT_EQ(comms->GetChar(), 0);

    // Bytes that arrive while the handler runs (a modal dialog keeps the loop going) get a
    // report of their own, with a count that covers only them.
    comms.reset();
    std::vector<uint16_t> nested;
    TSerialUsbComms inner(&serial, nullptr);
    TPortEvents innerEvents;
    // The first report (4) injects two more bytes and spins the loop until a second report comes,
    // which must count 2, not 6.
    innerEvents.onAvail = [&](uint16_t n) {
        nested.push_back(n);
        if (nested.size() == 1) {
            serial.Inject("xy");
            WaitUntil([&] { return nested.size() == 2; }, 1000);
        }
    };
    inner.SetListener(&innerEvents);
    inner.SelectPort(pkSerial);
    inner.SetOpen(true);
    serial.Inject("1234");
    ASSERT_TRUE(WaitUntil([&] { return nested.size() == 2; }));
    EXPECT_EQ(nested, (std::vector<uint16_t>{4, 2}));
}

// 10000 bytes injected at once give one report capped at 8192.
TEST_F(TPortObjectFixture, ReceiveBufferHoldsAtMost8192Bytes) {
    comms->SelectPort(pkSerial);
    comms->SetOpen(true);
    serial.Inject(QByteArray(10000, 'z'));
    ASSERT_TRUE(WaitUntil([&] { return !events.avail.empty(); }));
    EXPECT_EQ(events.avail, std::vector<uint16_t>{8192});
}

// Flushing before the loop runs drops the pending report along with the bytes.
TEST_F(TPortObjectFixture, FlushDropsBytesAlreadyAnnounced) {
    comms->SelectPort(pkSerial);
    comms->SetOpen(true);
    serial.Inject("abc");
    comms->FlushInBuffer();
    Settle(20);
    EXPECT_TRUE(events.avail.empty());
    EXPECT_EQ(comms->GetChar(), 0);
}

// Switching ports cancels the serial port's pending data report and output-free trigger; only the
// selected USB port's bytes are reported.
TEST_F(TPortObjectFixture, NothingArrivesFromAPortSwitchedAway) {
    comms->SelectPort(pkSerial);
    comms->SetOpen(true);
    serial.Inject("abc");             // reported later...
    comms->ArmOutBuffFreeTrigger();   // ...and so is this
    comms->SelectPort(pkUsb);
    comms->SetOpen(true);
    serial.Inject("late");            // the serial port is not the selected one any more
    Settle(30);
    EXPECT_TRUE(events.avail.empty());
    EXPECT_EQ(events.outFree, 0);

    usb.Inject("u");
    ASSERT_TRUE(WaitUntil([&] { return !events.avail.empty(); }));
    EXPECT_EQ(comms->GetChar(), 'u');
}

// Two armings give two output-free events, both after the calls return; a lost link closes the
// port at once, and a second loss adds no report.
TEST_F(TPortObjectFixture, OutputEmptyOncePerArmingAndLinkLostOnce) {
    comms->SelectPort(pkUsb);
    comms->SetOpen(true);
    comms->ArmOutBuffFreeTrigger();
    comms->ArmOutBuffFreeTrigger();
    EXPECT_EQ(events.outFree, 0);
    ASSERT_TRUE(WaitUntil([&] { return events.outFree == 2; }));

    usb.Lose("unplugged");
    usb.Lose("unplugged again");
    EXPECT_FALSE(comms->Open()); // closed before anyone is told
    EXPECT_TRUE(events.lost.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !events.lost.isEmpty(); }));
    Settle(20);
    EXPECT_EQ(events.lost, QStringList{"unplugged"});
}

// Destroying the comms object drops the pending report but leaves the serial port open.
TEST_F(TPortObjectFixture, DestroyingDetachesTheHandlers) {
    comms->SelectPort(pkSerial);
    comms->SetOpen(true);
    serial.Inject("abc");
    comms.reset();
    Settle(20);
    EXPECT_TRUE(events.avail.empty());
    EXPECT_TRUE(serial.open); // the owner closes the ports, not the port object
}

// The search succeeds with a single adapter, or with the one whose location matches the wanted
// one; on success it writes the location text and sets the USB fake's location.
TEST_F(TPortObjectFixture, FindUsbAdapterTakesTheOnlyAdapterOrTheOneAtTheLocationWanted) {
    struct Case {
        QStringList adapters;
        std::optional<uint32_t> wanted;
        bool found;
        QString text;
        int32_t location;
    } cases[] = {
        {{}, std::nullopt, false, "", -1},
        {{"17891328-Kit-Adapter A"},
         std::nullopt,
         true,
         "17891328",
         17891328}, // only the text before the first "-"
        {{"1-Kit", "2-Kit"}, std::nullopt, false, "", -1},
        // Several adapters: the one named, and no other when it is not there.
        {{"1-Kit", "2-Kit"}, 2u, true, "2", 2},
        {{"1-Kit", "2-Kit"}, 3u, false, "", -1},
        {{"1-Kit"}, 3u, false, "", -1},
        {{}, 1u, false, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            qPrintable(c.adapters.join(',') + QStringLiteral(" wanted %1").arg(c.wanted.value_or(0))));
        usb.adapters = c.adapters;
        // Reset for each row, so a location left by the row before cannot pass for a match.
        usb.usbLocation = -1;
        // Starting from "stale" shows that a failed search clears the text.
        QString text = "stale";
        comms->SelectPort(pkSerial); // searches the USB port whatever is selected
        EXPECT_EQ(comms->FindUsbAdapter(text, c.wanted), c.found);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(usb.usbLocation, c.location);
    }
    // Without a USB backend the search fails and still clears the text.
    TSerialUsbComms noUsb(&serial, nullptr);
    QString text = "stale";
    EXPECT_FALSE(noUsb.FindUsbAdapter(text));
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
