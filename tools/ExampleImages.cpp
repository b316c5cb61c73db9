/*
 * Builds repeatable firmware images for the bundled examples and the tests. Each image is filled
 * with pseudo-random bytes from a seeded generator. A product information block is then written at
 * the program start, or 0x40 past it for a sub-system range. Controllers also get skip areas, a
 * self-checked calibration copy and the ID code. ClassifyLayout is called again after each change,
 * because the range, the block copy and the checksums are all derived from the bytes. The
 * calibration and the file checksum are written last.
 */
#include "tools/ExampleImages.h"

#include "image/Checksums.h"

namespace {

// Stores v least significant byte first in b[at..at+3], so 0xFFE1F becomes 1F FE 0F 00.
void Put32(std::vector<uint8_t>& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A small generator, so the examples are the same on every machine.
uint32_t NextRandom(uint32_t& state) {
    // Xorshift step: a zero state stays zero and would fill every byte with 0.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

const TIdCode kBundledIdCode{0x4E, 0x4C, 0x43, 0x20, 0x32, 0x30, 0x31};

} // namespace

TExampleSpec ControllerExample(int pages, int firstAddress) {
    TExampleSpec s;
    s.fileName = QStringLiteral("firmware.hex");
    s.firstAddress = firstAddress;
    // The end of the last whole page, so exactly pages pages are filled.
    s.lastAddress = firstAddress + pages * kPageSize - 1;
    s.productCode = 11;
    s.pcbNo = 1022;
    s.idCode = kBundledIdCode;
    return s;
}

TExampleSpec SubSystemExample(int lastAddress) {
    TExampleSpec s;
    s.fileName = QStringLiteral("subsystem.hex");
    s.firstAddress = 0x80000;
    s.lastAddress = lastAddress;
    s.productCode = 60;
    s.pcbNo = 1099;
    s.versionMajor = 1;
    s.versionMinor = 3;
    s.seed = 4;
    return s;
}

ProgramImage BuildExampleImage(const TExampleSpec& example) {
    ProgramImage image;
    uint32_t state = example.seed;
    // Only the low byte of each step is kept, and the same seed always gives the same data.
    for (int a = example.firstAddress; a <= example.lastAddress; ++a)
        image.bytes[static_cast<size_t>(a)] = static_cast<uint8_t>(NextRandom(state));

    // A program counts as a sub-system only if it lies within 0x80000..0x8F7FD. A controller that
    // starts at 0x80000 is told apart only by ending beyond that.
    const bool subSystem = example.firstAddress >= 0x80000 && example.lastAddress <= 0x8F7FD;
    const int block = example.firstAddress + (subSystem ? 0x40 : 0);
    auto& b = image.bytes;
    auto at = [&](int offset) -> uint8_t& { return b[static_cast<size_t>(block + offset)]; };
    at(0) = 0x12;
    at(15) = 0xCD;
    at(6) = example.productCode;
    // Bit 0 is always set, programMode goes in bits 1–3 and verifyVariant in bit 5. For example,
    // mode 2 with verify gives 0x25.
    at(9) = static_cast<uint8_t>(0x01 | (example.programMode & 7) << 1 | (example.verifyVariant ? 0x20 : 0));
    const auto qty = static_cast<uint8_t>(example.skipAreas.size());
    // Bit 0 is set, bit 1 marks USB, the low two bits of the skip-area count go in bits 3–4, and
    // bit 5 marks a calibration. The 256 KiB example gives 0x33.
    at(10) = static_cast<uint8_t>(0x01 | (example.usbInterface ? 0x02 : 0) | (qty & 3) << 3 |
                                  (example.calibLength > 0 ? 0x20 : 0));
    // PCB number low byte first: 1022 = 0x03FE is stored as FE then 03.
    at(11) = static_cast<uint8_t>(example.pcbNo);
    at(12) = static_cast<uint8_t>(example.pcbNo >> 8);
    at(13) = example.versionMinor;
    at(14) = example.versionMajor;
    if (!subSystem) {
        for (size_t i = 0; i < example.skipAreas.size(); ++i) {
            // Area i takes offsets 16+8i (first) and 20+8i (last), so three areas fill 16..39,
            // just before the calibration copy at 40.
            Put32(b, block + 16 + 8 * static_cast<int>(i), static_cast<uint32_t>(example.skipAreas[i].first));
            Put32(b, block + 20 + 8 * static_cast<int>(i), static_cast<uint32_t>(example.skipAreas[i].last));
        }
        if (example.calibLength > 0) {
            // The calibration copy in the block carries its own checksum in its last two bytes.
            uint32_t sum = 0;
            // With calibLength 32, bytes 40..69 are summed and the low 16 bits go to 70 and 71.
            for (int i = 0; i < example.calibLength - 2; ++i)
                sum += at(40 + i);
            at(40 + example.calibLength - 2) = static_cast<uint8_t>(sum);
            at(40 + example.calibLength - 1) = static_cast<uint8_t>(sum >> 8);
        }
    }

    // The first classification gives the ID code addresses. Q_ASSERT only checks in debug builds.
    // Sub-systems get no ID code.
    const bool classified = image.ClassifyLayout();
    Q_ASSERT(classified);
    for (int i = 0; i < kIdCodeLength && !subSystem; ++i)
        b[static_cast<size_t>(image.range.idCodeAddresses[i])] = example.idCode[i];
    image.ClassifyLayout(); // the block copy must see the final bytes
    ProductInfo info = DecodeProductInfo(image.blockCopy, image.layout);
    if (example.calibLength > 0)
        WriteCalibrationToImage(image, info);
    WriteFileChecksum(image, ComputeFileChecksum(image, info));
    // Classified again after the checksum, so the returned block copy matches the final bytes.
    image.ClassifyLayout();
    image.fileName = example.fileName;
    return image;
}

std::vector<uint8_t> OlderBuildOf(TExampleSpec example) {
    // Only the data changes, for example seed 4 becomes 104. The product block fields stay the
    // same.
    example.seed += 100;
    return BuildExampleImage(example).bytes;
}

std::vector<TExampleSpec> BundledExamples() {
    std::vector<TExampleSpec> e;
    {
        TExampleSpec s = ControllerExample(1024);
        s.fileName = QStringLiteral("controller-256k.hex");
        s.verifyVariant = true;
        s.versionMajor = 3;
        s.versionMinor = 14;
        // The first area is the calibration area: 0xFFE00..0xFFE1F holds 32 bytes, matching
        // calibLength.
        s.skipAreas = {{0xFFE00, 0xFFE1F}, {0xFA000, 0xFBFFF}};
        s.calibLength = 32;
        s.seed = 256;
        e.push_back(s);
    }
    {
        TExampleSpec s = ControllerExample(64, 0x0C000);
        s.fileName = QStringLiteral("controller-16k.hex");
        s.productCode = 10;
        s.pcbNo = 1016;
        s.versionMajor = 2;
        s.versionMinor = 7;
        s.seed = 16;
        e.push_back(s);
    }
    {
        TExampleSpec s = ControllerExample(272, 0x80000);
        s.fileName = QStringLiteral("controller-512k.hex");
        s.productCode = 100;
        s.pcbNo = 1052;
        s.programMode = 2;
        s.verifyVariant = true;
        s.versionMajor = 5;
        s.versionMinor = 2;
        s.seed = 512;
        e.push_back(s);
    }
    {
        TExampleSpec s = ControllerExample(256, 0xA0000);
        s.fileName = QStringLiteral("controller-384k.hex");
        s.productCode = 23;
        s.pcbNo = 1040;
        s.versionMajor = 4;
        s.versionMinor = 1;
        s.skipAreas = {{0xAF000, 0xAF0FF}};
        s.seed = 384;
        e.push_back(s);
    }
    // 0x8F7FD is the highest last address still classed as a sub-system.
    e.push_back(SubSystemExample(0x8F7FD));
    return e;
}
