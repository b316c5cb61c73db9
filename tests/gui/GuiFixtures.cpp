#include "GuiFixtures.h"

#include "image/Checksums.h"
#include "tools/HexWriter.h"

#include <QFile>

TExampleSpec SmallSpec() {
    TExampleSpec s = ControllerExample(64, 0x0C000);
    s.productCode = 10;
    s.pcbNo = 1016;
    s.skipAreas = {{0x0FE00, 0x0FE1F}};
    s.calibLength = 32;
    s.idCode = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}; // the simulated card is started with it
    return s;
}

QString WriteFixture(const QTemporaryDir& dir, const QString& name, TFixtureFault fault) {
    ProgramImage image = BuildExampleImage(SmallSpec());
    const int32_t block = image.range.blockAddress;
    switch (fault) {
    case TFixtureFault::None:
        break;
    case TFixtureFault::FileChecksum:
        image.bytes[0x0D000] ^= 0x5A; // program data outside every skip area
        break;
    case TFixtureFault::CalibChecksum: {
        // The calibration copy in the product block changes; the file checksum is made right again.
        image.bytes[static_cast<size_t>(block + 40)] ^= 0x01;
        TPage page{};
        std::copy_n(image.bytes.begin() + block, kPageSize, page.begin());
        WriteFileChecksum(image, ComputeFileChecksum(image, DecodeProductInfo(page, image.layout)));
        break;
    }
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(WriteIntelHex(image));
    return path;
}
