/*
 * Chooses and opens the link for a target operation. DetectInterface runs first and records in
 * TLinkState whether the USB adapter or RS-232 is used. OpenTargetPort then selects that port
 * kind, asks for a COM port when the stored number names none, sets the speed from the image's
 * layout and opens the port. Both return false after showing an error message.
 */
#include "comms/ConnectionSetup.h"

#include "comms/SerialUsbComms.h"
#include "image/ProductInfo.h"
#include "operator/OperatorQuestions.h"

#include <optional>

namespace {

constexpr int32_t kLastSelectablePort = 50;

// A number outside the 16-bit range must not wrap onto another port.
bool NamesAPort(int32_t comNumber) {
    // 65537, for example, would become 1 in the uint16_t cast before SetComNumber.
    return comNumber > 0 && comNumber <= 0xFFFF;
}

std::optional<int32_t> AskForPresentPort(TOperatorQuestions& ui,
                                         const std::function<QList<TComPortItem>()>& presentPorts) {
    // Only numbers 1 to 50 are offered, each once; an answer not among them is treated like a
    // Cancel.
    QList<int32_t> numbers;
    for (const TComPortItem& item : presentPorts())
        if (item.number >= 1 && item.number <= kLastSelectablePort && !numbers.contains(item.number))
            numbers << item.number;
    const std::optional<int32_t> chosen = ui.ShowSelectPort(numbers);
    if (chosen && numbers.contains(*chosen))
        return chosen;
    return std::nullopt;
}

} // namespace

bool DetectInterface(TSerialUsbComms& comms, TOperatorQuestions& ui, const ProductInfo& fileInfo,
                     bool viaBaseCard, bool ignoreUsbPorts, TLinkState& link,
                     std::optional<uint32_t> usbLocation) {
    bool rs232 = fileInfo.rs232Interface;
    bool found = false;
    // The adapter is then never searched for, and RS-232 counts as available whatever the file
    // says.
    if (ignoreUsbPorts) {
        rs232 = true;
    } else {
        QString location;
        found = comms.FindUsbAdapter(location, usbLocation);
        if (found)
            link.usbSerialNumber = location;
    }
    // A found adapter means USB, otherwise RS-232 if allowed, else none. A product without USB
    // that is not reached through a base card overrides the adapter: a file with RS-232 but no USB
    // and a found adapter ends as ikRs232.
    link.interfaceKind = found ? ikUsb : ikRs232;
    QString message;
    if (!rs232 && !found) {
        link.interfaceKind = ikNone;
        message = QStringLiteral("USB Connection Failed");
    } else if (!viaBaseCard && !fileInfo.usbInterface) {
        // The product cannot be reached over USB.
        link.interfaceKind = rs232 ? ikRs232 : ikNone;
        if (!rs232)
            message = QStringLiteral("No USB/RS232 Interface Defined");
    }
    if (link.interfaceKind == ikNone)
        ui.ShowMessageForm(mkError, message);
    return link.interfaceKind != ikNone;
}

int32_t TargetOpenBaud(MemoryLayout layout, bool viaBaseCard) {
    if (layout == mlSubSystem)
        return 57600;
    return viaBaseCard ? 38400 : 9600;
}

bool OpenTargetPort(TSerialUsbComms& comms, TOperatorQuestions& ui, const TSerialPortChoice& port,
                    MemoryLayout layout, bool viaBaseCard, TLinkState& link,
                    const std::function<QList<TComPortItem>()>& presentPorts) {
    switch (link.interfaceKind) {
    case ikUsb:
        comms.SelectPort(pkUsb);
        break;
    case ikRs232:
        comms.SelectPort(pkSerial);
        break;
    default:
        // Nothing was decided: leave every port closed rather than reopen the last one.
        comms.SelectPort(pkNone);
        link.portReady = false;
        return false;
    }
    // The operator picks a port only for RS-232 with no path and a stored number that names no
    // port; a Cancel leaves comPort empty.
    std::optional<int32_t> comPort = port.comPort;
    if (link.interfaceKind == ikRs232 && port.devicePath.isEmpty() && !NamesAPort(port.comPort))
        comPort = AskForPresentPort(ui, presentPorts);
    if (link.interfaceKind == ikUsb)
        link.portName = QStringLiteral("USB");
    else if (!port.devicePath.isEmpty())
        link.portName = port.devicePath;
    else if (comPort)
        link.portName = QStringLiteral("COM%1").arg(*comPort);
    try {
        // The port is closed, configured, then reopened; an exception from any of these steps
        // leaves it closed, so portReady comes out false.
        comms.SetOpen(false);
        if (comPort) { // a Cancel in the port question fails the opening
            comms.SetBaud(TargetOpenBaud(layout, viaBaseCard));
            if (!port.devicePath.isEmpty())
                comms.SetDevicePath(port.devicePath);
            else
                comms.SetComNumber(static_cast<uint16_t>(*comPort));
            comms.SetOpen(true);
        }
    } catch (const std::exception&) {
        comms.SetOpen(false);
    }
    link.portReady = comms.Open();
    if (!link.portReady) {
        QString text = QStringLiteral("Error - Unable to open USB Port");
        // The RS-232 message names the path, or else the number tried, falling back to the stored
        // number after a Cancel.
        if (link.interfaceKind == ikRs232)
            text = QStringLiteral("Error - Unable to open the selected COM PORT ") +
                   (port.devicePath.isEmpty() ? QString::number(comPort.value_or(port.comPort))
                                              : port.devicePath);
        ui.ShowMessageForm(mkError, text);
    }
    return link.portReady;
}
