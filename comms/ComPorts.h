// COM port numbers on a system without a COM device map. The operator picks "COMn" and the
// stored setting is a number, so each number needs one fixed device:
//   COM1  .. COM32 -> /dev/ttyS0   .. /dev/ttyS31   (on-board and PCI UARTs)
//   COM33 .. COM64 -> /dev/ttyUSB0 .. /dev/ttyUSB31 (USB serial converters)
//   COM65 .. COM96 -> /dev/ttyACM0 .. /dev/ttyACM31 (USB modem-class devices)
// Other devices (a pty, /dev/ttyAMA0, a by-id link) have no number and are reached by path.
// On Windows COMn is the port's own name.
#pragma once

#include <cstdint>

#include <QList>
#include <QString>
#include <QStringList>

struct TComPortItem {
    int32_t number = 0; // n of COMn
    QString name;       // "COM" + n, the text the operator sees
    QString device;     // what opening the port opens
};

// Empty when the number has no device.
QString ComPortDevice(int32_t comNumber);
// 0 when the device has no COM number.
int32_t ComNumberOfDevice(const QString& device);
// The COM items of these devices in ascending number order; devices without a number are left out.
QList<TComPortItem> ComPortItems(const QStringList& devices);
// The serial ports present on this machine, as COM items.
QList<TComPortItem> ComPortList();
