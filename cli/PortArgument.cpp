/*
 * Turns the --port text into a TPortArgument by testing its forms in a fixed order: empty, "usb",
 * "usb:LOCATION", the "sim" forms, COM names, and last any other text as a device path. An empty
 * text with a simulated stored port is handled as plain "sim", while an empty text otherwise
 * returns the Default kind. A usage error sets only the error field and returns at once.
 */
#include "cli/PortArgument.h"

#include "comms/SimLauncher.h"
#include "image/ProgramFile.h"

#include <QFileInfo>

TPortArgument ResolvePortArgument(const QString& text, const TSerialPortChoice& stored,
                                  const TProgramFile& file) {
    TPortArgument port;
    // The stored choice matters only when no --port was given; a given text always wins over it.
    const QString given = text.isEmpty() && stored.Simulated() ? kSimulatedPort : text;
    if (given.isEmpty())
        return port;
    if (given == QLatin1String("usb")) {
        port.kind = TPortArgumentKind::Usb;
        return port;
    }
    if (given.startsWith(QLatin1String("usb:"))) {
        bool ok = false;
        // An empty or non-numeric rest fails toUInt, so "usb:" alone and "usb:12x" both give the
        // usage error below.
        const uint32_t location = given.mid(4).toUInt(&ok);
        if (!ok) {
            port.error =
                QStringLiteral("--port usb:LOCATION takes a location as \"flashprog-cli ports\" lists it");
            return port;
        }
        port.kind = TPortArgumentKind::Usb;
        port.usbLocation = location;
        return port;
    }
    if (given == kSimulatedPort || given.startsWith(QLatin1String("sim:"))) {
        // Plain "sim" takes its mode from the file's layout and program mode, so the simulated
        // card suits the file; "sim:MODE" takes the mode as written, and it is checked next.
        const QString mode = given == kSimulatedPort
                                 ? SimCardMode(file.image.layout, file.fileInfo.programMode)
                                 : given.mid(4);
        if (mode != QLatin1String("chip") && mode != QLatin1String("basecard") &&
            mode != QLatin1String("subsys")) {
            port.error = QStringLiteral("--port sim takes sim, sim:chip, sim:basecard or sim:subsys");
            return port;
        }
        port.kind = TPortArgumentKind::Sim;
        port.simMode = mode;
        return port;
    }
    const QString upper = given.toUpper();
    bool isNumber = false;
    // A text shorter than four characters leaves mid(3) empty, so toInt fails and it becomes a
    // path. Example: "com7" gives "COM7" and number 7, so it is COM 7 unless a file "com7" exists
    // in the current folder; "COM0" fails number > 0 and is a path.
    const int number = upper.mid(3).toInt(&isNumber);
    if (upper.startsWith(QLatin1String("COM")) && isNumber && number > 0 && !QFileInfo::exists(given)) {
        port.kind = TPortArgumentKind::Com;
        port.comNumber = number;
    } else {
        port.kind = TPortArgumentKind::Path;
        port.path = given;
    }
    return port;
}
