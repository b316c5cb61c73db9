// The file and calibration checksums, their exclusions, and the repairs.
#include <gtest/gtest.h>

#include "image/Checksums.h"
#include "image/ProgramFile.h"
#include "tests/support/ScriptedOperatorUi.h"
#include "tests/support/TempFiles.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

namespace {

TExampleSpec CalibratedExample() {
    TExampleSpec s;
    s.fileName = QStringLiteral("cal.hex");
    s.firstAddress = 0xC0000;
    s.lastAddress = 0xC3FFF;
    s.productCode = 11;
    s.pcbNo = 1022;
    s.skipAreas = {{0xC2000, 0xC201F}, {0xC3000, 0xC30FF}};
    s.calibLength = 32;
    return s;
}

// The sum the checksum must be, written out plainly: every byte from six past the start up
// to the top, but those in the two skip areas.
uint32_t PlainSum(const ProgramImage& image) {
    uint32_t sum = 0;
    for (int a = 0xC0006; a <= 0xFFFFF; ++a)
        if (!(a >= 0xC2000 && a <= 0xC201F) && !(a >= 0xC3000 && a <= 0xC30FF))
            sum += image.bytes[static_cast<size_t>(a)];
    return sum;
}

TEST(FileChecksum, SkipAreasAndHeaderBytesAreLeftOut) {
    const ProgramImage image = BuildExampleImage(CalibratedExample());
    const ProductInfo info = DecodeProductInfo(image.blockCopy, image.layout);
    const uint32_t base = ComputeFileChecksum(image, info);
    EXPECT_EQ(base, PlainSum(image));
    EXPECT_EQ(ReadStoredFileChecksum(image), PlainSum(image));

    struct Case {
        int address;
        bool counted;
    } cases[] = {
        {0xC0000, false}, {0xC0001, false}, {0xC0005, false}, // guard, spare and stored checksum
        {0xC0006, true},                                      // product code
        {0xC2000, false}, {0xC201F, false}, {0xC2020, true},  // calibration area and just past it
        {0xC3080, false}, {0xFFFFF, true},                    // second area; the very top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ProgramImage changed = image;
        uint8_t& byte = changed.bytes[static_cast<size_t>(c.address)];
        const uint8_t old = byte;
        byte = static_cast<uint8_t>(old ^ 0x5A);
        const uint32_t expected = c.counted ? base - old + byte : base;
        EXPECT_EQ(ComputeFileChecksum(changed, info), expected);
    }
}

TEST(FileChecksum, SubSystemUsesFixedAddresses) {
    ProgramImage image;
    image.bytes[0x80000] = 0x12; // a used page at the start
    ASSERT_TRUE(image.ClassifyLayout());
    ASSERT_EQ(image.layout, mlSubSystem);
    std::fill(image.bytes.begin() + 0x80000, image.bytes.begin() + 0x8F7FE, uint8_t{0xFF});
    EXPECT_EQ(ComputeFileChecksum(image, ProductInfo{}), 0xFFu * 63480u);
}

TEST(CalibChecksum, ComputedStoredAndWhenItCanBeWrong) {
    ProductInfo p;
    p.flashAware = true;
    p.qtySkipAreas = 1;
    p.skip1Calib = true;
    p.calibLength = 2;
    p.calibData[0] = 0x34;
    p.calibData[1] = 0x12;
    EXPECT_EQ(ComputeCalibChecksum(p), 0u);
    EXPECT_EQ(StoredCalibChecksum(p), 0x1234);
    EXPECT_TRUE(CalibChecksumWrong(p));

    p.calibLength = 32;
    p.calibData.fill(0x01);
    StoreCalibChecksum(p, ComputeCalibChecksum(p));
    EXPECT_EQ(ComputeCalibChecksum(p), 30u);
    EXPECT_EQ(p.calibData[30], 0x1E);
    EXPECT_EQ(p.calibData[31], 0x00);
    EXPECT_FALSE(CalibChecksumWrong(p));

    ProductInfo noCalib = p;
    noCalib.calibData.fill(0x77);
    for (auto clear : {&ProductInfo::skip1Calib, &ProductInfo::flashAware}) {
        ProductInfo q = noCalib;
        q.*clear = false;
        EXPECT_FALSE(CalibChecksumWrong(q));
    }
    noCalib.qtySkipAreas = 0;
    EXPECT_FALSE(CalibChecksumWrong(noCalib));
}

TEST(CalibChecksum, WritingToTheImageStaysInsideIt) {
    ProgramImage image;
    ProductInfo p;
    p.calibLength = 32;
    p.calibData.fill(0x42);
    p.skipAreas[0].first = kImageSize - 4;
    WriteCalibrationToImage(image, p);
    EXPECT_EQ(image.bytes[kImageSize - 1], 0x42);
    p.skipAreas[0].first = -8;
    WriteCalibrationToImage(image, p);
    EXPECT_EQ(image.bytes[0], 0x42);
    EXPECT_EQ(image.bytes[23], 0x42);
    EXPECT_EQ(image.bytes[24], 0xFF);
}

class Repair : public ::testing::Test {
protected:
    TTempFiles files;
    TScriptedOperatorUi ui;
    TProgramFile file{ui};

    void Load(ProgramImage image) {
        file.OpenProgramFile(files.Write("f.hex", WriteIntelHex(image)));
    }
};

TEST_F(Repair, FixChecksumMakesAMismatchedFileProgrammable) {
    ProgramImage image = BuildExampleImage(CalibratedExample());
    image.bytes[0xC0100] ^= 0x01;
    Load(image);
    ASSERT_EQ(file.image.status, lsChecksumMismatch);
    EXPECT_EQ(ui.Texts(), QStringList{"Failed To Open File"});
    EXPECT_FALSE(file.programmingActionsOn);
    EXPECT_TRUE(file.FixChecksum());
    EXPECT_EQ(ReadStoredFileChecksum(file.image), ComputeFileChecksum(file.image, file.fileInfo));
    EXPECT_EQ(file.fileInfo.checksum, file.computedFileChecksum);
}

TEST_F(Repair, FixChecksumWaitsForTheCalibrationChecksum) {
    ProgramImage image = BuildExampleImage(CalibratedExample());
    image.bytes[0xC0000 + 40] ^= 0x01; // calibration copy in the block: both checksums now wrong
    Load(image);
    ASSERT_EQ(file.image.status, lsChecksumMismatch);
    EXPECT_FALSE(file.FixChecksum());
    EXPECT_TRUE(file.FixCalChecksum());
    EXPECT_FALSE(CalibChecksumWrong(file.fileInfo));
}

TEST_F(Repair, FixCalChecksumNeedsARightFileChecksum) {
    ProgramImage image = BuildExampleImage(CalibratedExample());
    image.bytes[0xC0000 + 40] ^= 0x01;
    Load(image);
    EXPECT_FALSE(file.FixCalChecksum());
    EXPECT_TRUE(file.FixChecksum());
}

TEST_F(Repair, NothingBecomesProgrammableThatFailedForAnotherReason) {
    ProgramImage image = BuildExampleImage(CalibratedExample());
    image.bytes[0xC000F] = 0x00; // guard byte gone
    Load(image);
    ASSERT_EQ(file.image.status, lsNoProductInfo);
    EXPECT_FALSE(file.FixChecksum());
    EXPECT_FALSE(file.FixCalChecksum());
    EXPECT_FALSE(file.programmingActionsOn);
}

TEST_F(Repair, CalibrationEditReachesTheImage) {
    Load(BuildExampleImage(CalibratedExample()));
    ASSERT_TRUE(file.programmingActionsOn);
    ProductInfo edited = file.fileInfo;
    edited.calibData[3] = 0xA5;
    file.ApplyCalibrationEdit(edited);
    EXPECT_EQ(file.fileInfo.calibData[3], 0xA5);
    EXPECT_EQ(file.image.bytes[0xC2003], 0xA5);
}

} // namespace
