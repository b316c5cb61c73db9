// What the --port argument of the chip operations names.
#include "cli/PortArgument.h"

#include "image/ProgramFile.h"
#include "tests/support/TempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using Kind = TPortArgumentKind;

// Each row resolves one --port text against a stored port choice and a file whose layout and
// program mode matter only for simulated cards, and every row must resolve with no error text.
TEST(PortArgument, Table) {
    const TSerialPortChoice storedCom{3, QString()};
    const TSerialPortChoice storedSim{1, kSimulatedPort};
    const struct {
        QString text;
        TSerialPortChoice stored;
        MemoryLayout layout;
        uint8_t programMode;
        Kind kind;
        int comNumber;
        QString path;
        QString simMode;
        // The default lets every row that names no USB location leave this last member out of its
        // initializer.
        std::optional<uint32_t> usbLocation = std::nullopt;
    } cases[] = {
        {"", storedCom, mlFlash256K, 0, Kind::Default, 0, "", ""},
        {"usb", storedCom, mlFlash256K, 0, Kind::Usb, 0, "", ""},
        {"usb:19922944", storedCom, mlFlash256K, 0, Kind::Usb, 0, "", "", 19922944u},
        // Plain "sim", given or stored, is the card the file is for.
        {"sim", storedCom, mlFlash256K, 0, Kind::Sim, 0, "", "chip"},
        {"sim", storedCom, mlFlash512K, 1, Kind::Sim, 0, "", "basecard"},
        {"", storedSim, mlFlash256K, 2, Kind::Sim, 0, "", "basecard"},
        {"", storedSim, mlSubSystem, 0, Kind::Sim, 0, "", "subsys"},
        {"sim:chip", storedCom, mlSubSystem, 0, Kind::Sim, 0, "", "chip"},
        {"sim:basecard", storedCom, mlFlash256K, 0, Kind::Sim, 0, "", "basecard"},
        {"sim:subsys", storedCom, mlFlash256K, 0, Kind::Sim, 0, "", "subsys"},
        // A port given wins over the stored simulated card.
        {"COM2", storedSim, mlFlash256K, 0, Kind::Com, 2, "", ""},
        {"com12", storedCom, mlFlash256K, 0, Kind::Com, 12, "", ""},
        {"/dev/pts/4", storedSim, mlFlash256K, 0, Kind::Path, 0, "/dev/pts/4", ""},
        {"COM0", storedCom, mlFlash256K, 0, Kind::Path, 0, "COM0", ""},
        {"COMX", storedCom, mlFlash256K, 0, Kind::Path, 0, "COMX", ""},
        {"/dev/ttyUSB0", storedCom, mlFlash256K, 0, Kind::Path, 0, "/dev/ttyUSB0", ""},
    };
    for (const auto& c : cases) {
        // The trace joins the typed text and the stored device path, so a failing row with empty
        // text still shows whether the stored choice was the simulated port.
        SCOPED_TRACE(qPrintable(c.text + QLatin1Char('/') + c.stored.devicePath));
        TProgramFile file;
        // With plain "sim", these two fields pick the card: mlFlash256K with mode 0 gives "chip",
        // mlFlash512K with mode 1 or mlFlash256K with mode 2 gives "basecard", and mlSubSystem
        // gives "subsys".
        file.image.layout = c.layout;
        file.fileInfo.programMode = c.programMode;
        const TPortArgument port = ResolvePortArgument(c.text, c.stored, file);
        EXPECT_EQ(port.error, QString());
        EXPECT_EQ(port.kind, c.kind);
        EXPECT_EQ(port.comNumber, c.comNumber);
        EXPECT_EQ(port.path, c.path);
        EXPECT_EQ(port.simMode, c.simMode);
        EXPECT_EQ(port.usbLocation, c.usbLocation);
    }
}

// "sim:Chip" failing while "sim:chip" resolves shows that card names must match exactly.
TEST(PortArgument, UnknownSimulatedCardOrAdapterIsAUsageError) {
    const TProgramFile file;
    for (const char* text : {"sim:", "sim:bogus", "sim:Chip"}) {
        const TPortArgument port = ResolvePortArgument(QString::fromLatin1(text), {}, file);
        EXPECT_EQ(port.error, "--port sim takes sim, sim:chip, sim:basecard or sim:subsys") << text;
        EXPECT_TRUE(port.simMode.isEmpty()) << text;
    }
    // "usb:4294967296" is one past the largest uint32_t and "usb:-1" is negative, so the location
    // must be an unsigned number that fits in 32 bits.
    for (const char* text : {"usb:", "usb:x", "usb:-1", "usb:4294967296"}) {
        const TPortArgument port = ResolvePortArgument(QString::fromLatin1(text), {}, file);
        EXPECT_EQ(port.error, "--port usb:LOCATION takes a location as \"flashprog-cli ports\" lists it")
            << text;
        EXPECT_FALSE(port.usbLocation) << text;
    }
}

// A file in the working folder called like a COM port is that file, not the port.
TEST(PortArgument, AFileNamedLikeAComPortIsAPath) {
    TTempFiles files;
    files.Write(QStringLiteral("COM4"), QByteArray());
    // Resolving looks for the name in the working folder, so the folder is changed only around the
    // two calls and restored before any expectation runs.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(files.Path(QStringLiteral("COM4"))).absolutePath()));
    const TProgramFile file;
    const TPortArgument named = ResolvePortArgument(QStringLiteral("COM4"), {}, file);
    // COM5 has no file beside it and still resolves as a port, so the file check applies to each
    // name on its own.
    const TPortArgument other = ResolvePortArgument(QStringLiteral("COM5"), {}, file);
    QDir::setCurrent(before);
    EXPECT_EQ(named.kind, Kind::Path);
    EXPECT_EQ(named.path, "COM4");
    EXPECT_EQ(other.kind, Kind::Com);
    EXPECT_EQ(other.comNumber, 5);
}

} // namespace
