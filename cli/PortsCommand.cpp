// flashprog-cli ports: the serial ports of this machine with their COM numbers, and the
// programming kit's USB adapters, as the connection set-up would find them.
#include <algorithm>
#include <cstdio>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>

#include "cli/Commands.h"
#include "cli/TerminalUi.h"
#include "comms/ComPorts.h"
#include "comms/FtdiDeviceLayer.h"
#include "comms/UsbAdapterSearch.h"

namespace {

// One serial port as listed: its system location, the COM number ComNumberOfDevice finds for it,
// and the system's description.
struct TSerialEntry {
    QString device;
    int32_t com = 0; // 0: reached by its path only
    QString description;
};

// One kit adapter, split from a text ListUsbAdapters returns: the location before the first '-',
// the description after it.
struct TAdapterEntry {
    QString location;
    QString description;
};

QList<TSerialEntry> SerialPorts() {
    QList<TSerialEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.systemLocation(), ComNumberOfDevice(info.systemLocation()), info.description()});
    // Numbered ports first, in COM order; the rest by device name.
    std::sort(ports.begin(), ports.end(), [](const TSerialEntry& a, const TSerialEntry& b) {
        // A port with no COM number is keyed INT32_MAX, so it sorts after every numbered port, and
        // ties fall back to the device name. Example: COM3, then COM10, then /dev/ttyACM0 before
        // /dev/ttyS9.
        const auto key = [](const TSerialEntry& e) { return e.com > 0 ? e.com : INT32_MAX; };
        return key(a) != key(b) ? key(a) < key(b) : a.device < b.device;
    });
    return ports;
}

// Runs the USB search of the connection set-up for the kit's vendor and product ids; whatever the
// search reports goes through ui.
QList<TAdapterEntry> KitAdapters(TTerminalUi& ui) {
    TFtdiDeviceLayer layer(kKitVendorId, kKitProductId);
    TUsbSearchState state;
    QStringList list;
    ListUsbAdapters(layer, ui, state, kKitVendorId, kKitProductId, list);
    QList<TAdapterEntry> adapters;
    for (const QString& entry : list)
        adapters.append({entry.section(QLatin1Char('-'), 0, 0), entry.section(QLatin1Char('-'), 1)});
    return adapters;
}

} // namespace

int RunPorts(const TCommandArgs& args) {
    // Only --json is taken; any other option or any positional text is a usage error.
    if (!args.Unexpected().isEmpty() || !args.Positional().isEmpty()) {
        std::fprintf(stderr, "usage: flashprog-cli ports [--json]\n");
        return exUsageOrFile;
    }
    const bool json = args.IsSet("json");
    TTerminalUi ui;
    // In JSON mode the ui is quiet, so the texts the search reports stay off stderr and are given
    // under "messages" instead.
    ui.quiet = json;
    const QList<TSerialEntry> ports = SerialPorts();
    const QList<TAdapterEntry> adapters = KitAdapters(ui);

    if (json) {
        QJsonArray serial;
        for (const TSerialEntry& p : ports)
            serial.append(QJsonObject{
                {"device", p.device},
                {"com", p.com > 0 ? QJsonValue(p.com) : QJsonValue()},
                {"name", p.com > 0 ? QJsonValue(QStringLiteral("COM%1").arg(p.com)) : QJsonValue()},
                {"description", p.description},
            });
        QJsonArray usb;
        for (const TAdapterEntry& a : adapters)
            usb.append(QJsonObject{{"location", a.location.toLongLong()}, {"description", a.description}});
        const QJsonObject o{
            {"serial_ports", serial},
            {"usb_adapters", usb},
            {"messages", QJsonArray::fromStringList(ui.messages)},
        };
        // Found or not, JSON mode ends with exCompleted; an empty list is an empty array.
        std::printf("%s", QJsonDocument(o).toJson(QJsonDocument::Indented).constData());
        return exCompleted;
    }

    std::printf("Serial ports:\n");
    if (ports.isEmpty())
        std::printf("  none\n");
    for (const TSerialEntry& p : ports)
        std::printf("  %-6s %-20s %s\n", p.com > 0 ? qPrintable(QStringLiteral("COM%1").arg(p.com)) : "-",
                    qPrintable(p.device), qPrintable(p.description));
    std::printf("Kit USB adapters:\n");
    if (adapters.isEmpty())
        std::printf("  none\n");
    for (const TAdapterEntry& a : adapters)
        std::printf("  location %-12s %s\n", qPrintable(a.location), qPrintable(a.description));
    return exCompleted;
}
