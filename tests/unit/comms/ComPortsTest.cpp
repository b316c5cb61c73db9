// COM numbers and the devices they stand for.
#include <gtest/gtest.h>

#include "comms/ComPorts.h"

namespace {

// COM 1 to 32 map to ttyS0 to ttyS31, 33 to 64 map to ttyUSB0 to ttyUSB31, and 65 to 96 map to
// ttyACM0 to ttyACM31, and each row is checked in both directions.
TEST(ComPorts, NumbersMapToDevicesBothWays) {
    const struct {
        int32_t number;
        const char* device;
    } cases[] = {
        {1, "/dev/ttyS0"},    {32, "/dev/ttyS31"},   {33, "/dev/ttyUSB0"},
        {64, "/dev/ttyUSB31"}, {65, "/dev/ttyACM0"}, {96, "/dev/ttyACM31"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComPortDevice(c.number), c.device);
        EXPECT_EQ(ComNumberOfDevice(c.device), c.number);
    }
    for (int32_t n : {0, -1, 97, 65536})
        EXPECT_TRUE(ComPortDevice(n).isEmpty()) << n;
    // Numbering fails (0) for an index past 31, a leading zero, another device family, a name
    // without /dev/, or a missing index.
    for (const char* d : {"/dev/ttyS32", "/dev/ttyUSB01", "/dev/pts/3", "/dev/ttyAMA0", "ttyS0", "/dev/ttyS"})
        EXPECT_EQ(ComNumberOfDevice(d), 0) << d;
}

// /dev/pts/2 has no COM number and is dropped; the rest sort by number, so ttyS9 (COM10) comes
// after COM2.
TEST(ComPorts, ListInNumericOrderWithoutUnnumberedDevices) {
    const QList<TComPortItem> items =
        ComPortItems({"/dev/ttyUSB0", "/dev/ttyS9", "/dev/pts/2", "/dev/ttyS1", "/dev/ttyS0", "/dev/ttyACM1"});
    QStringList names;
    for (const TComPortItem& item : items)
        names << item.name;
    EXPECT_EQ(names, (QStringList{"COM1", "COM2", "COM10", "COM33", "COM66"}));
    EXPECT_EQ(items[2].device, "/dev/ttyS9");
    EXPECT_EQ(items[2].number, 10);
}

} // namespace
