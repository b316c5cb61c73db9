// The kit adapter's port: its worker thread against a scripted adapter.
#include <gtest/gtest.h>

#include "comms/SerialUsbComms.h"
#include "comms/UsbAdapterSearch.h"
#include "comms/UsbPortBackend.h"
#include "tests/support/CommsFakes.h"
#include "tests/support/ScriptedOperatorUi.h"
#include "tests/unit/comms/PortWait.h"

namespace {

// The fake USB layer and the scripted operator UI feed the real USB backend. Comms gets only that
// backend and no serial one. The fixture listens to its own events, so avail, outFree and lost
// fill from comms callbacks.
struct TUsbPortFixture : ::testing::Test, TPortEvents {
    TFakeUsbLayer layer;
    TScriptedOperatorUi ui;
    TUsbPortBackend port{layer, ui};
    TSerialUsbComms comms{nullptr, &port};

    TUsbPortFixture() { comms.SetListener(this); }
    void SetUp() override {
        // Before each test, a single kit adapter is present at 0x01100000 and is set as the
        // location to open.
        layer.adapters = {{0x01100000, "Kit Adapter", kKitVendorId, kKitProductId}};
        comms.SelectPort(pkUsb);
        port.SetUsbDeviceLocation(0x01100000);
    }
    // Consumes every reported avail count in the order reported, then clears the list so later
    // checks start empty.
    QByteArray TakeAll() {
        QByteArray bytes;
        for (uint16_t n : avail)
            for (int i = 0; i < n; ++i)
                bytes += static_cast<char>(comms.GetChar());
        avail.clear();
        return bytes;
    }
};

// Opening must configure the fake line in exactly this order: speed, framing, flow control,
// DTR/RTS low, latency 1, then purge receive and transmit. Closing must end the log with "close".
TEST_F(TUsbPortFixture, OpensWithTheKitLineSettings) {
    comms.SetBaud(9600);
    comms.SetOpen(true);
    ASSERT_TRUE(comms.Open());
    EXPECT_EQ(layer.line->Log(), (QStringList{"baud 9600", "8N1", "no flow control", "dtr 0 rts 0", "latency 1",
                                              "purge rx", "purge tx"}));
    comms.SetOpen(false);
    EXPECT_EQ(layer.line->Log().last(), "close");
}

// A backend that was never given a location cannot open. An adapter that refuses to open throws
// and leaves the link closed. With no adapters present at all, opening throws again.
TEST_F(TUsbPortFixture, OpeningFailsWithoutAnAdapterOrWhenItIsBusy) {
    TUsbPortBackend fresh(layer, ui);
    EXPECT_THROW(fresh.SetOpen(true), TPortError); // never found
    layer.adapters[0].openStatus = usDeviceNotOpened;
    EXPECT_THROW(comms.SetOpen(true), TPortError);
    EXPECT_FALSE(comms.Open());
    layer.adapters.clear();
    EXPECT_THROW(comms.SetOpen(true), TPortError);
}

// The speed change sits between two writes. All five bytes must arrive in write order, and the new
// speed is the last thing written to the line log. The output buffer is fully free afterwards.
TEST_F(TUsbPortFixture, TrafficKeepsItsOrderWithSpeedChanges) {
    comms.SetBaud(9600);
    comms.SetOpen(true);
    comms.PutString("sync");
    comms.SetBaud(38400);
    comms.PutChar('!');
    ASSERT_TRUE(WaitUntil([&] { return layer.line->FromHost().size() == 5; }));
    EXPECT_EQ(layer.line->FromHost(), "sync!");
    const QStringList log = layer.line->Log();
    EXPECT_EQ(log.last(), "baud 38400");
    EXPECT_EQ(comms.OutBuffFree(), 1024);

    layer.line->Send("reply");
    ASSERT_TRUE(WaitUntil([&] { return !avail.empty(); }));
    // The extra 10 ms lets a reply split over several worker reads all be reported before TakeAll
    // collects them.
    Settle(10);
    EXPECT_EQ(TakeAll(), "reply");
}

// A flush must also drop input the worker thread has already taken from the line but not yet
// handed to the main thread. No avail event may come from it, while input sent after the flush
// still arrives.
TEST_F(TUsbPortFixture, FlushDropsInputReadBeforeIt) {
    comms.SetOpen(true);
    layer.line->Send("old");
    // The worker has read it, but the main thread has not seen it yet.
    while (!layer.line->Unread().isEmpty())
        QThread::msleep(1);
    comms.FlushInBuffer();
    Settle(20);
    EXPECT_TRUE(avail.empty());
    layer.line->Send("new");
    ASSERT_TRUE(WaitUntil([&] { return !avail.empty(); }));
    EXPECT_EQ(TakeAll(), "new");
}

// Output-empty needs two things: the adapter must report its transmitter empty, and the line time
// must have passed. At 9600 bit/s and 10 bits per byte, 24 bytes take 25 ms and 48 bytes take 50
// ms.
TEST_F(TUsbPortFixture, OutputEmptyWaitsForTheTransmitterAndTheLineTime) {
    comms.SetBaud(9600);
    comms.SetOpen(true);
    layer.line->SetTransmitterEmpty(false);
    QElapsedTimer t;
    t.start();
    comms.PutString(QByteArray(24, 'x')); // 25 ms on the line
    comms.ArmOutBuffFreeTrigger();
    Settle(60);
    // Even after 60 ms, more than the 25 ms line time, no event comes while the adapter says bytes
    // remain.
    EXPECT_EQ(outFree, 0); // the adapter still holds bytes
    layer.line->SetTransmitterEmpty(true);
    ASSERT_TRUE(WaitUntil([&] { return outFree == 1; }));

    t.restart();
    comms.PutString(QByteArray(48, 'y')); // 50 ms at 9600; the fake drains at once
    comms.ArmOutBuffFreeTrigger();
    ASSERT_TRUE(WaitUntil([&] { return outFree == 2; }));
    // The fake empties at once, so the 50 ms here can only come from the backend waiting out the
    // line time. Afterwards no second event follows.
    EXPECT_GE(t.elapsed(), 50);
    Settle(30);
    EXPECT_EQ(outFree, 2);
}

// A read failure from the fake makes the link report one loss, whose text is built from the
// status. The worker then stops polling, which the unchanged read count over 20 ms shows. Clearing
// the fault lets the port open again and send.
TEST_F(TUsbPortFixture, UnplugFailsTheLinkOnceAndThePortOpensAgain) {
    comms.SetOpen(true);
    layer.line->Fail(usDeviceNotFound);
    ASSERT_TRUE(WaitUntil([&] { return !lost.isEmpty(); }));
    EXPECT_FALSE(comms.Open());
    Settle(30);
    EXPECT_EQ(lost, QStringList{"USB adapter: read failed - Device not found..."});
    const int reads = layer.line->Reads();
    Settle(20);
    EXPECT_EQ(layer.line->Reads(), reads); // the worker has stopped

    layer.line->Fail(usOk);
    comms.SetOpen(true);
    comms.PutString("again");
    ASSERT_TRUE(WaitUntil([&] { return layer.line->FromHost().endsWith("again"); }));
}

// The USB backend keeps the same 1024-byte limit as the serial one: an oversized block drops the
// link and sends nothing.
TEST_F(TUsbPortFixture, OversizedBlockFailsTheLink) {
    comms.SetOpen(true);
    comms.PutString(QByteArray(1025, 'x'));
    EXPECT_FALSE(comms.Open());
    ASSERT_TRUE(WaitUntil([&] { return !lost.isEmpty(); }));
    EXPECT_TRUE(layer.line->FromHost().isEmpty());
}

// Changing the location of an open port reopens it on the new adapter, and an arming made before
// the change still fires once. A location with no adapter behind it drops the link.
TEST_F(TUsbPortFixture, NewLocationReopensAnOpenPortKeepingItsArming) {
    layer.adapters.push_back({0x01200000, "Kit Adapter", kKitVendorId, kKitProductId});
    comms.SetOpen(true);
    comms.ArmOutBuffFreeTrigger();
    port.SetUsbDeviceLocation(0x01200000);
    EXPECT_TRUE(comms.Open());
    ASSERT_TRUE(WaitUntil([&] { return outFree == 1; }));

    port.SetUsbDeviceLocation(0x7FFFFFFF); // nothing there
    EXPECT_FALSE(comms.Open());
    ASSERT_TRUE(WaitUntil([&] { return !lost.isEmpty(); }));
}

} // namespace
