// Before every target operation: which interface to use (the kit's USB adapter or the RS-232
// port), then selecting, configuring and opening it, with the operator's messages on failure.
// The caller shows "Cannot set PC COM port" itself when opening fails.
#pragma once

#include "comms/ComPorts.h"
#include "image/ProgramImage.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class TOperatorQuestions;
class TSerialUsbComms;
struct ProductInfo;

enum TInterfaceKind : uint8_t { ikNone = 0, ikRs232 = 1, ikUsb = 2 };

// The main window's state of the link for the operation about to start.
struct TLinkState {
    TInterfaceKind interfaceKind = ikNone;
    QString usbSerialNumber; // the found adapter's location, kept for display only
    QString portName;        // the port opened or tried: "USB", "COMn" or a device path
    bool portReady = false;  // nothing is sent or received while false
};

// The port word that stands for a simulated card, in the settings and on the command line.
inline const QString kSimulatedPort = QStringLiteral("sim");

// The RS-232 port to open: the stored COM number, or a device named directly (a pty, a
// by-id link), which then takes its place. A front end replaces kSimulatedPort with the pty
// of a simulated card it starts for the operation.
struct TSerialPortChoice {
    int32_t comPort = 1;
    QString devicePath;

    bool Simulated() const { return devicePath == kSimulatedPort; }
};

// The operator's link choices for an operation, from the settings or a run's own options.
struct TLinkOptions {
    TSerialPortChoice port;
    int32_t baudIndex = 2;       // the RS-232 boot-loader speed row: 0 9600, 1 19200, 2 38400
    bool ignoreUsbPorts = false; // the adapter is not looked for; RS-232 is used
    bool usbOnly = false;        // the adapter or nothing
    // The adapter at this location among several (as the adapter list shows it); none: the
    // only one attached.
    std::optional<uint32_t> usbLocation;
};

// False, after telling the operator, when no interface can be used. ignoreUsbPorts: the
// adapter is not looked for and RS-232 counts as available whatever the file says;
// usbLocation: the adapter looked for among several.
bool DetectInterface(TSerialUsbComms& comms, TOperatorQuestions& ui, const ProductInfo& fileInfo,
                     bool viaBaseCard, bool ignoreUsbPorts, TLinkState& link,
                     std::optional<uint32_t> usbLocation = std::nullopt);
// 57600 for a sub-system image, 38400 through the base card, else 9600.
int32_t TargetOpenBaud(MemoryLayout layout, bool viaBaseCard);
// Opens the port of link.interfaceKind; sets and returns link.portReady. A COM number that can
// name no port (a stored 0) first has the operator pick one of presentPorts up to COM50.
bool OpenTargetPort(TSerialUsbComms& comms, TOperatorQuestions& ui, const TSerialPortChoice& port,
                    MemoryLayout layout, bool viaBaseCard, TLinkState& link,
                    const std::function<QList<TComPortItem>()>& presentPorts = ComPortList);
