// The RS-232 port against a real pseudo-terminal: line settings, traffic both ways, the
// output-empty event and a line that goes away.
#include "comms/SerialPortBackend.h"
#include "comms/SerialUsbComms.h"
#include "sim/Pty.h"
#include "tests/support/CommsFakes.h"
#include "tests/unit/comms/PortWait.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The fixture is its own listener, so the lost, avail and outFree counters the tests check are
// filled by the comms object's callbacks. Members are built in declaration order: pty, then
// backend, then comms. Comms gets only the serial backend and a null USB backend.
struct TSerialFixture : ::testing::Test, TPortEvents {
    TPty pty;
    TSerialPortBackend port;
    TSerialUsbComms comms{&port, nullptr};

    TSerialFixture() { comms.SetListener(this); }
    void SetUp() override {
        QString error;
        // A pty that cannot be opened stops the test at once and prints the reason.
        ASSERT_TRUE(pty.Open(9600, error)) << qPrintable(error);
        // Start from settings the port must change, so that each one it sets shows.
        termios tio = pty.Settings();
        // The starting line is 7 data bits with parity and two stop bits, plus software flow
        // control and 57600 baud below. Each of these differs from 8N1 at the speed the tests ask
        // for, so a setting the port fails to apply shows up as a wrong value.
        tio.c_cflag = (tio.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
        tio.c_iflag |= IXON | IXOFF;
        cfsetspeed(&tio, B57600);
        // The settings are written through the same handle that Settings() later reads, so the
        // test compares against what it set here.
        ASSERT_EQ(tcsetattr(pty.Handle(), TCSANOW, &tio), 0);
        comms.SelectPort(pkSerial);
        comms.SetDevicePath(pty.SlavePath());
    }
    // The open sequence is: choose the speed, request open, then require the link to report open.
    // ASSERT_TRUE inside a void helper only returns from the helper, so the calling test keeps
    // running after a failed open.
    void Open(int32_t baud) {
        comms.SetBaud(baud);
        comms.SetOpen(true);
        ASSERT_TRUE(comms.Open());
    }
    // Pulls count bytes one GetChar call at a time. It is meant to be called with the count from
    // one avail event.
    QByteArray Take(int count) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += static_cast<char>(comms.GetChar());
        return bytes;
    }
};

// Checks that opening sets 8N1 with no RTS/CTS and no XON/XOFF. Then a speed change while open
// must keep the link open, reach the line, and keep order: 6 bytes before plus 5 after must read
// back as the 11 bytes "beforeafter".
TEST_F(TSerialFixture, OpensEightNOneAndChangesSpeedWhileOpen) {
    Open(9600);
    termios tio = pty.Settings();
    EXPECT_EQ(cfgetospeed(&tio), B9600);
    EXPECT_EQ(tio.c_cflag & CSIZE, CS8);
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);

    comms.PutString("before");
    comms.SetBaud(38400);
    EXPECT_TRUE(comms.Open());
    EXPECT_EQ(comms.Baud(), 38400);
    tio = pty.Settings();
    EXPECT_EQ(cfgetospeed(&tio), B38400);
    comms.PutString("after");
    EXPECT_EQ(ReadPty(pty, 11), "beforeafter");
    EXPECT_TRUE(lost.isEmpty());
}

// These bytes are ones a cooked line would alter: NUL, 0x11 and 0x13 (the XON/XOFF codes), CR, LF
// and 0x7F. They must pass unchanged in both directions.
TEST_F(TSerialFixture, BytesBothWays) {
    Open(38400);
    comms.PutChar(0x00);
    comms.PutString(QByteArray("\xFF\x11\x13\r\n", 5)); // binary, no translation
    EXPECT_EQ(ReadPty(pty, 6), QByteArray("\x00\xFF\x11\x13\r\n", 6));

    pty.Write("\x00\r\n\x7F", 4);
    ASSERT_TRUE(WaitUntil([&] { return !avail.empty(); }));
    int total = 0;
    QByteArray got;
    // Input may arrive split over several avail events. Each event is consumed with its own count
    // until all 4 bytes are in, and the loop gives up if no event arrives within 1 s.
    while (total < 4 && WaitUntil([&] { return !avail.empty(); }, 1000)) {
        const uint16_t n = avail.front();
        avail.erase(avail.begin());
        got += Take(n);
        total += n;
    }
    EXPECT_EQ(got, QByteArray("\x00\r\n\x7F", 4));
    // Once the reads are done, the whole 1024-byte output buffer is free again.
    EXPECT_EQ(comms.OutBuffFree(), 1024);
}

// 1025 bytes is one more than the 1024 free. The block is refused whole: nothing reaches the pty
// within 50 ms, the link drops, and the loss is reported exactly once even after a further 20 ms.
TEST_F(TSerialFixture, BlockLargerThanTheFreeSpaceQueuesNothingAndFailsTheLink) {
    EXPECT_EQ(comms.OutBuffFree(), 1024); // closed
    Open(38400);
    comms.PutString(QByteArray(1025, 'x'));
    EXPECT_FALSE(comms.Open());
    ASSERT_TRUE(WaitUntil([&] { return !lost.isEmpty(); }));
    EXPECT_EQ(ReadPty(pty, 1, 50), QByteArray());
    Settle(20);
    EXPECT_EQ(lost.size(), 1);
}

// Latency from writing a block to its output-empty event, against the block's line time.
double MeasureOutputEmpty(TSerialFixture& f, int32_t baud, int bytes) {
    // The speed is changed on the already open port. Writing before arming means the event may
    // only come once this block has left.
    f.comms.SetBaud(baud);
    const int before = f.outFree;
    QElapsedTimer t;
    t.start();
    f.comms.PutString(QByteArray(bytes, 'U'));
    f.comms.ArmOutBuffFreeTrigger();
    // The counter must not move synchronously inside PutString or ArmOutBuffFreeTrigger. It may
    // only change when the event loop runs.
    EXPECT_EQ(f.outFree, before); // never from inside the call
    EXPECT_TRUE(WaitUntil([&] { return f.outFree > before; }));
    const double ms = t.nsecsElapsed() / 1e6;
    // Each byte is counted as 10 bit times. 48 bytes at 9600 bit/s gives 48*10*1000/9600 = 50 ms,
    // and 96 bytes at 38400 gives 25 ms. The event must not come earlier than that.
    const double lineMs = bytes * 10 * 1000.0 / baud;
    EXPECT_GE(ms, lineMs);
    std::printf("output-empty after %d bytes at %d bit/s: %.2f ms (line time %.2f ms)\n", bytes, baud, ms, lineMs);
    // Drains what the port sent, so the next measurement starts on an empty line.
    ReadPty(f.pty, bytes, 100);
    return ms;
}

TEST_F(TSerialFixture, OutputEmptyOncePerArmingNotBeforeTheLineTime) {
    Open(9600);
    MeasureOutputEmpty(*this, 9600, 48);
    MeasureOutputEmpty(*this, 38400, 96);
    Settle(60);
    // Two measurements armed the trigger twice, so exactly two events are expected, with none
    // extra after 60 ms.
    EXPECT_EQ(outFree, 2);

    // Armed on an idle line: fires once, later.
    comms.ArmOutBuffFreeTrigger();
    EXPECT_EQ(outFree, 2);
    // Arming on an idle line still fires asynchronously, once, and does not repeat within the next
    // 30 ms.
    ASSERT_TRUE(WaitUntil([&] { return outFree == 3; }));
    Settle(30);
    EXPECT_EQ(outFree, 3);

    // Closing drops an arming that has not fired.
    comms.PutString(QByteArray(200, 'x'));
    comms.ArmOutBuffFreeTrigger();
    // The close comes right after arming with 200 bytes still queued. The 80 ms wait is longer
    // than their line time, and no event must arrive in it.
    comms.SetOpen(false);
    Settle(80);
    EXPECT_EQ(outFree, 3);
}

// Closing the master makes the port lose its line. The link must report the loss once, go closed,
// not spin, and name the device path in the message. A new pty at a new path then opens and
// carries data.
TEST_F(TSerialFixture, OtherSideClosedFailsTheLinkOnceAndThePortOpensAgain) {
    Open(38400);
    pty.Close();
    ASSERT_TRUE(WaitUntil([&] { return !lost.isEmpty(); }));
    EXPECT_FALSE(comms.Open());
    // No busy loop: the port is closed, so the event loop goes quiet.
    Settle(50);
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(lost.first().contains(pty.SlavePath())) << qPrintable(lost.first());

    TPty again;
    QString error;
    ASSERT_TRUE(again.Open(9600, error)) << qPrintable(error);
    comms.SetDevicePath(again.SlavePath());
    comms.SetOpen(true);
    EXPECT_TRUE(comms.Open());
    comms.PutString("hi");
    EXPECT_EQ(ReadPty(again, 2), "hi");
}

// Both a device path that does not exist and COM number 0 make SetOpen(true) throw TPortError. The
// failed open leaves the port closed.
TEST(SerialPort, OpeningAMissingDeviceThrows) {
    TSerialPortBackend port;
    port.SetDevicePath("/dev/no-such-tty");
    EXPECT_THROW(port.SetOpen(true), TPortError);
    EXPECT_FALSE(port.IsOpen());
    port.SetComNumber(0); // no device for COM0
    EXPECT_THROW(port.SetOpen(true), TPortError);
}

} // namespace
