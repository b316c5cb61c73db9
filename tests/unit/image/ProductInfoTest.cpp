// Decoding the product information block, the legacy product table and the area checks.
#include <gtest/gtest.h>

#include "image/ProductInfo.h"
#include "operator/LoadReport.h"
#include "tests/support/ScriptedOperatorUi.h"

namespace {

// One page filled with 0xFF, with the guard bytes 0x12 and 0xCD at offsets 0 and 15 from base. A
// base of 0x40 builds a sub-system block.
struct Block {
    TPage page;
    int base;
    explicit Block(int base = 0) : base(base) {
        page.fill(0xFF);
        at(0) = 0x12;
        at(15) = 0xCD;
    }
    // Offsets are relative to base, so field positions stay the same for both block placements.
    uint8_t& at(int offset) { return page[static_cast<size_t>(base + offset)]; }
    // Stores little-endian: 0x01020304 becomes 04 03 02 01 at offset..offset+3.
    void put32(int offset, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
    }
    // The legacy form: the code at byte 6 and byte 9 cleared. The decoder then fills the fields
    // from its legacy table.
    Block& legacy(uint8_t code) {
        at(6) = code;
        at(9) = 0x00;
        return *this;
    }
};

// Damaging either guard byte makes the result compare equal to a default ProductInfo, so nothing
// else on the page is read.
TEST(ProductInfo, GuardBytesBothRequired) {
    Block b;
    b.at(15) = 0xCE;
    EXPECT_EQ(DecodeProductInfo(b.page, mlFlash256K), ProductInfo{});
    Block c;
    c.at(0) = 0x13;
    EXPECT_EQ(DecodeProductInfo(c.page, mlFlash256K), ProductInfo{});
}

TEST(ProductInfo, NewFormatFields) {
    Block b;
    b.put32(2, 0x01020304);
    b.at(6) = 77;
    // Byte 9 packs flashAware in bit 0 and the mode 5 shifted left by one, plus 0x10 and 0x20,
    // under which the waiver and verify variant read true.
    b.at(9) = 0x01 | (5 << 1) | 0x10 | 0x20;
    // Byte 10: RS-232 and USB bits, and a skip-area count of 1 from bit 3 up. It lacks the 0x20
    // that the calibration tests set, and skip1Calib decodes false.
    b.at(10) = 0x01 | 0x02 | (1 << 3);
    // The PCB number is bytes 11 (low) and 12 (high): 0x34, 0x12 gives 0x1234. Bytes 13 and 14 are
    // the minor and major version.
    b.at(11) = 0x34;
    b.at(12) = 0x12;
    b.at(13) = 9;
    b.at(14) = 4;
    b.put32(16, 0xE0000);
    b.put32(20, 0xEFFFF);
    const ProductInfo p = DecodeProductInfo(b.page, mlFlash256K);
    EXPECT_TRUE(p.guardBytes);
    EXPECT_EQ(p.checksum, 0x01020304u);
    EXPECT_EQ(p.productCode, 77);
    EXPECT_TRUE(p.flashAware);
    EXPECT_EQ(p.programMode, 5);
    EXPECT_TRUE(p.productCodeWaived);
    EXPECT_TRUE(p.verifyVariant);
    EXPECT_TRUE(p.rs232Interface);
    EXPECT_TRUE(p.usbInterface);
    EXPECT_FALSE(p.skip1Calib);
    EXPECT_EQ(p.qtySkipAreas, 1);
    EXPECT_EQ(p.pcbNo, 0x1234);
    EXPECT_EQ(p.softVersionMinor, 9);
    EXPECT_EQ(p.softVersionMajor, 4);
    EXPECT_EQ(p.skipAreas[0].first, 0xE0000);
    EXPECT_EQ(p.skipAreas[0].last, 0xEFFFF);
    EXPECT_EQ(p.skipAreas[1].first, 0); // unused entries stay 0, 0
    EXPECT_EQ(p.areaErrors, 0);
}

// Each legacy code maps to fixed fields; code 6 decodes as product code 100, code 200 as PCB 0.
// Every entry decodes as flash-aware, RS-232, without calibration, at version 0.0. Codes 40 and 41
// get the two fixed skip areas 0xFA000..0xFBFFF and 0xE0000..0xEFFFF.
TEST(ProductInfo, LegacyTable) {
    struct Case {
        uint8_t code;
        uint8_t productCode;
        int pcbNo;
        uint8_t mode;
        bool waived;
        bool usb;
        uint8_t skipAreas;
    } cases[] = {
        {6, 100, 1052, 2, false, true, 0},  {10, 10, 1016, 0, true, false, 0}, {19, 19, 1016, 0, true, false, 0},
        {51, 51, 1022, 0, true, false, 0},  {13, 13, 1052, 0, true, true, 0},  {14, 14, 1075, 0, true, true, 0},
        {21, 21, 1027, 0, false, false, 0}, {30, 30, 1040, 0, true, false, 0}, {31, 31, 1082, 0, true, true, 0},
        {40, 40, 1013, 1, false, false, 2}, {41, 41, 1069, 1, false, false, 2}, {70, 70, 1079, 1, false, true, 0},
        {92, 92, 1095, 2, false, true, 0},  {200, 200, 0, 0, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const ProductInfo p = DecodeProductInfo(Block().legacy(c.code).page, mlFlash256K);
        EXPECT_EQ(p.productCode, c.productCode);
        EXPECT_EQ(p.pcbNo, c.pcbNo);
        EXPECT_EQ(p.programMode, c.mode);
        EXPECT_EQ(p.productCodeWaived, c.waived);
        EXPECT_EQ(p.usbInterface, c.usb);
        EXPECT_EQ(p.qtySkipAreas, c.skipAreas);
        EXPECT_TRUE(p.flashAware);
        EXPECT_TRUE(p.rs232Interface);
        EXPECT_FALSE(p.skip1Calib);
        EXPECT_EQ(p.softVersionMajor, 0);
        EXPECT_EQ(p.softVersionMinor, 0);
        if (c.skipAreas == 2) {
            EXPECT_EQ(p.skipAreas[0].first, 0xFA000);
            EXPECT_EQ(p.skipAreas[0].last, 0xFBFFF);
            EXPECT_EQ(p.skipAreas[1].first, 0xE0000);
            EXPECT_EQ(p.skipAreas[1].last, 0xEFFFF);
        }
    }
}

// For the same legacy code, verifyVariant is false for a 16K layout and true for the 256K, 512K
// and 384K layouts.
TEST(ProductInfo, LegacyVerifyVariantFollowsTheLayout) {
    const TPage page = Block().legacy(10).page;
    EXPECT_FALSE(DecodeProductInfo(page, mlFlash16K).verifyVariant);
    for (MemoryLayout l : {mlFlash256K, mlFlash512K, mlFlash384K})
        EXPECT_TRUE(DecodeProductInfo(page, l).verifyVariant);
}

// The first skip area is marked as calibration, and its length is last - first + 1:
// 0xFFE00..0xFFE1F gives 32 and is accepted, while ..0xFFE20 gives 33 and raises
// aeCalibAreaLength. A last byte below the first raises aeSkipAreaLength. After any error
// calibLength is 0.
TEST(ProductInfo, CalibrationArea) {
    struct Case {
        uint32_t first, last;
        uint8_t calibLength;
        uint8_t areaErrors;
    } cases[] = {
        {0xFFE00, 0xFFE1F, 32, 0},
        {0xFFE00, 0xFFE01, 2, 0},
        {0xFFE00, 0xFFE20, 0, aeCalibAreaLength},
        {0xFFE00, 0xFFDFF, 0, aeSkipAreaLength},
        {0xFFE00, 0xFFD00, 0, aeSkipAreaLength},
        {0x00000000, 0x7FFFFFFF, 0, aeCalibAreaLength}, // a length that overflows 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        Block b;
        b.at(9) = 0x01;
        b.at(10) = (1 << 3) | 0x20;
        b.put32(16, c.first);
        b.put32(20, c.last);
        // Bytes from offset 40 hold 1, 2, 3 and so on. The check below expects calibData to copy
        // the first calibLength of them and leave the rest 0.
        for (int i = 0; i < 40; ++i)
            b.at(40 + i) = static_cast<uint8_t>(i + 1);
        const ProductInfo p = DecodeProductInfo(b.page, mlFlash256K);
        EXPECT_EQ(p.calibLength, c.calibLength);
        EXPECT_EQ(p.areaErrors, c.areaErrors);
        for (int i = 0; i < kCalibMax; ++i)
            EXPECT_EQ(p.calibData[i], i < c.calibLength ? i + 1 : 0);
    }
}

// The first area is valid (0xE0000..0xE00FF); the second ends below its start, and that alone sets
// aeSkipAreaLength.
TEST(ProductInfo, SecondSkipAreaWithoutLengthIsAnAreaError) {
    Block b;
    b.at(9) = 0x01;
    b.at(10) = (2 << 3);
    b.put32(16, 0xE0000);
    b.put32(20, 0xE00FF);
    b.put32(24, 0xE1000);
    b.put32(28, 0xE0000);
    EXPECT_EQ(DecodeProductInfo(b.page, mlFlash256K).areaErrors, aeSkipAreaLength);
}

// At base 0x40 the sub-system decode reads PCB 0x044B and verifyVariant true. Mode 3 in byte 9
// still decodes as 0. It reports 3 skip areas but decodes none, so the reversed area
// 0xE0000..0xD0000 causes no error and no calibration is taken.
TEST(ProductInfo, SubSystemBlockAtOffset0x40WithoutSkipAreas) {
    Block b(0x40);
    b.page[0] = 0x12; // a guard at offset 0 means nothing for a sub-system image
    b.at(6) = 5;
    b.at(9) = 0x01 | (3 << 1) | 0x20;
    b.at(10) = 0x01 | (3 << 3) | 0x20;
    b.at(11) = 0x4B;
    b.at(12) = 0x04;
    b.put32(16, 0xE0000);
    b.put32(20, 0xD0000);
    const ProductInfo p = DecodeProductInfo(b.page, mlSubSystem);
    EXPECT_TRUE(p.guardBytes);
    EXPECT_EQ(p.programMode, 0);
    EXPECT_EQ(p.pcbNo, 0x044B);
    EXPECT_TRUE(p.verifyVariant);
    EXPECT_EQ(p.qtySkipAreas, 3);
    EXPECT_EQ(p.skipAreas[0].first, 0);
    EXPECT_EQ(p.calibLength, 0);
    EXPECT_EQ(p.areaErrors, 0);

    Block legacy(0x40);
    legacy.legacy(6);
    const ProductInfo l = DecodeProductInfo(legacy.page, mlSubSystem);
    EXPECT_TRUE(l.guardBytes);
    // The legacy form at 0x40 keeps code 6 as the product code and leaves PCB 0, where the 256K
    // decode in LegacyTable gives product code 100 and PCB 1052.
    EXPECT_EQ(l.productCode, 6); // no legacy table for sub-system images
    EXPECT_EQ(l.pcbNo, 0);
}

// DecodeChipPage reads the block at offset 0 even when told mlSubSystem, so legacy code 10 still
// decodes as PCB 1016.
TEST(ProductInfo, AChipPageIsReadAtOffsetZeroWhateverTheFileLayout) {
    const TPage page = Block().legacy(10).page;
    const ProductInfo p = DecodeChipPage(page, mlSubSystem);
    EXPECT_TRUE(p.guardBytes);
    EXPECT_EQ(p.pcbNo, 1016);
}

TEST(ProductInfo, AreaErrorMessagesSkipAreaFirst) {
    ProductInfo p;
    p.areaErrors = aeSkipAreaLength | aeCalibAreaLength;
    TScriptedOperatorUi ui;
    TellLoadMessages(AreaErrorMessages(p), ui);
    // With both flags set, the skip-area message comes before the calibration message, and both
    // are error boxes.
    EXPECT_EQ(ui.Texts(), (QStringList{"Error - Incorrect Skip Area Definition",
                                       "Error - Incorrect Calibration Area Definition"}));
    EXPECT_EQ(ui.shown[0].what, "error");
}

} // namespace
