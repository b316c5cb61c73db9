// The --port argument of the chip operations: which link it names.
#pragma once

#include "comms/ConnectionSetup.h"

#include <QString>
#include <cstdint>
#include <optional>

class TProgramFile;

enum class TPortArgumentKind {
    Default, // none given: the kit's adapter when one is found, else the stored port
    Com,     // COMn: the stored port's number replaced
    Path,    // a device opened by its path
    Usb,     // only the kit's adapter: the only one attached, or the one at usbLocation
    Sim,     // a simulated card, started for the operation
};

struct TPortArgument {
    TPortArgumentKind kind = TPortArgumentKind::Default;
    int comNumber = 0;
    QString path;
    QString simMode; // "chip", "basecard" or "subsys"
    std::optional<uint32_t> usbLocation;
    QString error;   // a usage error; nothing else is set
};

// text: the --port value, empty when none was given. "usb:LOCATION" is the adapter at that
// location, as "flashprog-cli ports" lists it. The window's "Simulated card", stored as
// the port, counts as "sim"; plain "sim" is the card file is for. "COMn" (any case, n from 1)
// is a COM number unless a file of that name exists here.
TPortArgument ResolvePortArgument(const QString& text, const TSerialPortChoice& stored,
                                  const TProgramFile& file);
