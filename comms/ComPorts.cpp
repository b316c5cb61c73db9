/*
 * Maps COM numbers to device names and back. On Windows the number is the name's own suffix;
 * elsewhere each of three device families owns 32 consecutive numbers, so a unit and a number
 * convert by adding or subtracting the family's first number. ComPortList feeds Qt's port
 * enumeration through ComPortItems, which keeps only devices with a number, sorted by it.
 */
#include "comms/ComPorts.h"

#include <algorithm>

#include <QRegularExpression>
#include <QSerialPortInfo>

namespace {

struct TComRange {
    const char* prefix;
    int32_t first; // COM number of unit 0
};

#ifndef Q_OS_WIN
constexpr int32_t kUnitsPerRange = 32;
constexpr TComRange kRanges[] = {{"/dev/ttyS", 1}, {"/dev/ttyUSB", 33}, {"/dev/ttyACM", 65}};
#endif

} // namespace

QString ComPortDevice(int32_t comNumber) {
#ifdef Q_OS_WIN
    return comNumber > 0 ? QStringLiteral("COM%1").arg(comNumber) : QString();
#else
    // COM40 falls in the ttyUSB range 33..64 and gives /dev/ttyUSB7; 0 or 97 matches no range and
    // gives an empty string.
    for (const TComRange& r : kRanges)
        if (comNumber >= r.first && comNumber < r.first + kUnitsPerRange)
            return QStringLiteral("%1%2").arg(QLatin1String(r.prefix)).arg(comNumber - r.first);
    return {};
#endif
}

int32_t ComNumberOfDevice(const QString& device) {
#ifdef Q_OS_WIN
    static const QRegularExpression pattern(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM([1-9][0-9]{0,4})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(device);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
#else
    // Units with a leading zero such as ttyS01 do not match, so each number has one spelling;
    // units 32 to 99 match but are rejected below.
    static const QRegularExpression pattern(QStringLiteral("^/dev/tty(S|USB|ACM)(0|[1-9][0-9]?)$"));
    const QRegularExpressionMatch m = pattern.match(device);
    if (!m.hasMatch())
        return 0;
    const int unit = m.captured(2).toInt();
    if (unit >= kUnitsPerRange)
        return 0;
    for (const TComRange& r : kRanges)
        if (QLatin1String(r.prefix) == QStringLiteral("/dev/tty") + m.captured(1))
            return r.first + unit;
    return 0;
#endif
}

QList<TComPortItem> ComPortItems(const QStringList& devices) {
    QList<TComPortItem> items;
    for (const QString& device : devices)
        if (const int32_t n = ComNumberOfDevice(device); n > 0)
            items.append({n, QStringLiteral("COM%1").arg(n), device});
    // stable_sort keeps devices that share a number in their enumeration order.
    std::stable_sort(items.begin(), items.end(),
                     [](const TComPortItem& a, const TComPortItem& b) { return a.number < b.number; });
    return items;
}

QList<TComPortItem> ComPortList() {
    QStringList devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices << info.systemLocation();
    return ComPortItems(devices);
}
