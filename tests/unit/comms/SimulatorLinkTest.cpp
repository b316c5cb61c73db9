// The RS-232 port against the simulated card with real line timing: the boot loader's
// synchronisation and speed change, as the protocol drives them.
#include "comms/SerialPortBackend.h"
#include "comms/SerialUsbComms.h"
#include "tests/support/CommsFakes.h"
#include "tests/unit/comms/PortWait.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(SimulatorLink, SynchroniseChangeSpeedAndReadTheVersion) {
    QProcess sim;
    sim.start(QStringLiteral(FLASHSIM_PATH), {"--mode", "chip", "--timeout", "20"});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return sim.canReadLine(); }, 10000));
    const QString ready = QString::fromLocal8Bit(sim.readLine()).trimmed();
    ASSERT_TRUE(ready.startsWith("READY ")) << qPrintable(ready);

    TSerialPortBackend port;
    QByteArray received;
    int reports = 0;
    TSerialUsbComms comms(&port, nullptr);
    TPortEvents events;
    events.onAvail = [&](uint16_t n) {
        ++reports;
        for (int i = 0; i < n; ++i)
            received += static_cast<char>(comms.GetChar());
    };
    comms.SetListener(&events);
    const int& outFree = events.outFree;
    comms.SelectPort(pkSerial);
    comms.SetDevicePath(ready.mid(6));
    comms.SetBaud(9600);
    comms.SetOpen(true);

    comms.PutString(QByteArray(16, '\0'));
    comms.ArmOutBuffFreeTrigger();
    ASSERT_TRUE(WaitUntil([&] { return outFree == 1; }));
    comms.PutChar(0xB0);
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received, "\xB0");

    // The echo of the speed command still comes at the old speed; then both sides change.
    comms.PutChar(0xB2);
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 2; }));
    comms.SetBaud(38400);
    comms.PutChar(0xFB);
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 10; }));
    EXPECT_EQ(received.mid(2), "VER.1.00");
    EXPECT_GE(reports, 3);
    EXPECT_EQ(outFree, 1);

    comms.SetOpen(false);
    sim.waitForFinished(5000);
}

} // namespace
