// The file and calibration checksums, their exclusions, and the repairs.
#include "image/Checksums.h"
#include "image/ProgramFile.h"
#include "operator/LoadReport.h"
#include "tests/support/InProcessCard.h"
#include "tests/support/ScriptedOperatorUi.h"
#include "tests/support/TempFiles.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

#include <gtest/gtest.h>

namespace {

// The firmware example gets two skip areas: a 32-byte one from 0xC2000 to 0xC201F, matching
// calibLength 32, and a 256-byte one from 0xC3000 to 0xC30FF.
TExampleSpec CalibratedExample() {
    TExampleSpec s = ControllerExample(64);
    s.skipAreas = {{0xC2000, 0xC201F}, {0xC3000, 0xC30FF}};
    s.calibLength = 32;
    return s;
}

// The sum the checksum must be, written out plainly: every byte from six past the start up
// to the top, but those in the two skip areas.
uint32_t PlainSum(const ProgramImage& image) {
    // The sum runs over 0xC0006..0xFFFFF and leaves out both skip areas, 32 + 256 bytes. It is an
    // unsigned 32-bit sum, so it wraps just as the code under test is expected to.
    uint32_t sum = 0;
    for (int a = 0xC0006; a <= 0xFFFFF; ++a)
        if (!(a >= 0xC2000 && a <= 0xC201F) && !(a >= 0xC3000 && a <= 0xC30FF))
            sum += image.bytes[static_cast<size_t>(a)];
    return sum;
}

// The computed checksum and the one stored in the image must both equal the plain sum.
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
    // Each case flips one byte with XOR 0x5A on a copy of the image. A counted byte must move the
    // sum by new minus old. Any other byte must leave it at base. Unsigned arithmetic keeps base -
    // old + byte right even if it wraps.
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

// One non-blank byte at 0x80000 makes the image classify as sub-system, and that byte is then
// overwritten by the fill. With an empty ProductInfo, the sum must still count 63480 bytes of
// 0xFF. That is six fewer than the 63486 bytes the fill covers, so the range is fixed rather than
// read from the block.
TEST(FileChecksum, SubSystemUsesFixedAddresses) {
    ProgramImage image;
    image.bytes[0x80000] = 0x12; // a used page at the start
    ASSERT_TRUE(image.ClassifyLayout());
    ASSERT_EQ(image.layout, mlSubSystem);
    std::fill(image.bytes.begin() + 0x80000, image.bytes.begin() + 0x8F7FE, uint8_t{0xFF});
    EXPECT_EQ(ComputeFileChecksum(image, ProductInfo{}), 0xFFu * 63480u);
}

// The stored calibration checksum is read little-endian from the last two data bytes, so 0x34,
// 0x12 reads as 0x1234. With calibLength 2 the computed sum covers no bytes and is 0, which
// mismatches.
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

    // With 32 bytes of 0x01, the checksum sums the first 30 bytes to 30 = 0x1E. Storing it puts
    // 0x1E at index 30 and 0x00 at index 31, after which it matches.
    p.calibLength = 32;
    p.calibData.fill(0x01);
    StoreCalibChecksum(p, ComputeCalibChecksum(p));
    EXPECT_EQ(ComputeCalibChecksum(p), 30u);
    EXPECT_EQ(p.calibData[30], 0x1E);
    EXPECT_EQ(p.calibData[31], 0x00);
    EXPECT_FALSE(CalibChecksumWrong(p));

    ProductInfo noCalib = p;
    noCalib.calibData.fill(0x77);
    // Clearing either flag through a member pointer, or having no skip areas, means there is no
    // calibration checksum to be wrong. This holds even with data that no longer matches.
    for (auto clear : {&ProductInfo::skip1Calib, &ProductInfo::flashAware}) {
        ProductInfo q = noCalib;
        q.*clear = false;
        EXPECT_FALSE(CalibChecksumWrong(q));
    }
    noCalib.qtySkipAreas = 0;
    EXPECT_FALSE(CalibChecksumWrong(noCalib));
}

// Writing calibration clips to the image. A start of kImageSize - 4 writes only the last 4 bytes.
// A start of -8 writes bytes 0 to 23, which is 32 - 8 bytes, and leaves byte 24 at its blank 0xFF.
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

// Load writes the image as Intel HEX to a temporary file, opens it through TProgramFile, and shows
// its load messages on the scripted UI. This mirrors what an operator would see.
class Repair : public ::testing::Test {
protected:
    TTempFiles files;
    TScriptedOperatorUi ui;
    TProgramFile file;

    void Load(ProgramImage image) {
        TellLoadMessages(file.OpenProgramFile(files.Write("f.hex", WriteIntelHex(image))).messages, ui);
    }
    // As the window repairs: the operator hears why a repair was refused.
    bool FixCalChecksum() {
        const TRepairResult repair = file.FixCalChecksum();
        TellLoadMessages(repair.messages, ui);
        return repair.done;
    }
};

// The calibration copy in the block no longer matches its checksum; the file checksum is right.
ProgramImage WrongCalibrationChecksum(const TExampleSpec& firmware) {
    // Flips one bit in the block's copy of the calibration data, then rewrites the stored file
    // checksum over the changed image. Only the calibration checksum is then wrong.
    ProgramImage image = BuildExampleImage(firmware);
    image.bytes[static_cast<size_t>(firmware.firstAddress + kCalibCopyOffset)] ^= 0x01;
    WriteFileChecksum(image, ComputeFileChecksum(image, DecodeProductInfo(image.blockCopy, image.layout)));
    return image;
}

// The calibration must appear twice: at the start of skip area 0, and in the block's copy at
// 0xC0000 + kCalibCopyOffset.
void ExpectCalibrationInPlace(const std::vector<uint8_t>& flash, const ProductInfo& info) {
    for (int j = 0; j < info.calibLength; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(flash[static_cast<size_t>(info.skipAreas[0].first + j)], info.calibData[j]);
        EXPECT_EQ(flash[static_cast<size_t>(0xC0000 + kCalibCopyOffset + j)], info.calibData[j]);
    }
}

// 0xC0100 lies in the summed range, so flipping it makes loading report a checksum mismatch. The
// load raises one "Failed To Open File" box and keeps programming off. FixChecksum stores the
// computed sum and turns programming on.
TEST_F(Repair, FixChecksumMakesAMismatchedFileProgrammable) {
    ProgramImage image = BuildExampleImage(CalibratedExample());
    image.bytes[0xC0100] ^= 0x01;
    Load(image);
    ASSERT_EQ(file.image.status, lsChecksumMismatch);
    EXPECT_EQ(ui.Texts(), QStringList{"Failed To Open File"});
    EXPECT_FALSE(file.programmingActionsOn);
    EXPECT_TRUE(file.FixChecksum());
    EXPECT_TRUE(file.programmingActionsOn);
    EXPECT_EQ(ReadStoredFileChecksum(file.image), ComputeFileChecksum(file.image, file.fileInfo));
    EXPECT_EQ(file.fileInfo.checksum, file.computedFileChecksum);
}

// Both checksums wrong: each repair waits for the other, in either order, and the file checksum
// that ends up stored covers the repaired calibration copy.
TEST_F(Repair, BothChecksumsWrongNeedBothRepairsInEitherOrder) {
    // The same wrong file is loaded fresh for each order. After the first repair, programming must
    // still be off; only the second repair turns it on.
    for (const bool calibrationFirst : {true, false}) {
        SCOPED_TRACE(calibrationFirst);
        ProgramImage image = BuildExampleImage(CalibratedExample());
        image.bytes[0xC0000 + kCalibCopyOffset] ^= 0x01;
        Load(image);
        ASSERT_EQ(file.image.status, lsChecksumMismatch);
        EXPECT_TRUE(calibrationFirst ? FixCalChecksum() : file.FixChecksum());
        EXPECT_FALSE(file.programmingActionsOn);
        EXPECT_TRUE(calibrationFirst ? file.FixChecksum() : FixCalChecksum());
        EXPECT_TRUE(file.programmingActionsOn);
        EXPECT_FALSE(CalibChecksumWrong(file.fileInfo));
        EXPECT_EQ(ReadStoredFileChecksum(file.image), ComputeFileChecksum(file.image, file.fileInfo));
        EXPECT_EQ(DecodeProductInfo(file.image.blockCopy, file.image.layout), file.fileInfo);
    }
}

TEST_F(Repair, CalibrationRepairKeepsARightFileChecksumRight) {
    Load(WrongCalibrationChecksum(CalibratedExample()));
    ASSERT_EQ(file.image.status, lsChecksumMismatch);
    const uint32_t before = file.fileInfo.checksum;
    EXPECT_TRUE(FixCalChecksum());
    // A repair that succeeds turns on both programming and page verify.
    EXPECT_TRUE(file.programmingActionsOn && file.pageVerify);
    EXPECT_NE(file.fileInfo.checksum, before); // the copy lies in the summed range
    EXPECT_EQ(ReadStoredFileChecksum(file.image), ComputeFileChecksum(file.image, file.fileInfo));
    EXPECT_EQ(DecodeProductInfo(file.image.blockCopy, file.image.layout), file.fileInfo);
    ExpectCalibrationInPlace(file.image.bytes, file.fileInfo);
}

// What is programmed after the repair, on a card that has no calibration of its own to keep.
TEST(CalibrationRepair, ReachesTheCardsFlash) {
    // A second spec drops the calibration area and keeps only the 256-byte skip area. It serves as
    // a card whose flash holds no calibration of its own.
    const TExampleSpec firmware = CalibratedExample();
    TExampleSpec withoutCalibration = firmware;
    withoutCalibration.skipAreas = {{0xC3000, 0xC30FF}};
    withoutCalibration.calibLength = 0;
    const struct {
        const char* card;
        TSimFlash flash;
        QString question; // the compatibility check's, answered OK
    } cases[] = {
        {"blank", BlankFlash(), "Chip Erased"},
        {"without a calibration area", BuildExampleImage(withoutCalibration).bytes, "Reserved Data Conflict"},
    };
    // The file is built once with only its calibration checksum wrong. The same HEX text is used
    // for both cards.
    const std::string hex = WriteIntelHex(WrongCalibrationChecksum(firmware)).toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        TCardSetup setup;
        setup.flash = c.flash;
        setup.chip.idCode = firmware.idCode;
        TInProcessOperation op(setup, hex);
        // The repair is done on the operation's own file before it runs. Programming must already
        // be on before Run is called.
        ASSERT_TRUE(op.file.FixCalChecksum().done);
        ASSERT_TRUE(op.file.programmingActionsOn);
        EXPECT_EQ(op.Run(okProgram), TOperationOutcome::Completed) << qPrintable(op.ui.Texts().join(" | "));
        // The compatibility question each card raises must appear among the boxes shown, answered
        // OK by the scripted UI.
        EXPECT_TRUE(std::any_of(op.ui.shown.begin(), op.ui.shown.end(),
                                [&](const auto& shown) { return shown.caption == c.question; }));

        // The card's flash is read back, reclassified and decoded. The checks are made on what was
        // really programmed, not on the file.
        ProgramImage card;
        card.bytes = op.card.Flash();
        ASSERT_TRUE(card.ClassifyLayout());
        const ProductInfo programmed = DecodeProductInfo(card.blockCopy, card.layout);
        EXPECT_FALSE(CalibChecksumWrong(programmed));
        EXPECT_EQ(programmed.calibData, op.file.fileInfo.calibData);
        EXPECT_EQ(programmed.checksum, ComputeFileChecksum(card, programmed));
        ExpectCalibrationInPlace(card.bytes, programmed);
    }
}

// Each case moves skip area 0 to start at first and span length bytes, and the placement check
// must give the listed reason or none. 0xFFFFE with length 2 ends exactly at 0xFFFFF and is
// accepted. 0xFFFF0 with length 32 would end at 0x1000F and is outside the program. Length 1
// leaves no room for a checksum.
TEST(CalibrationRepair, PlacesThatCannotBeProgrammed) {
    const ProgramImage image = BuildExampleImage(CalibratedExample());
    const ProductInfo loaded = DecodeProductInfo(image.blockCopy, image.layout);
    const int32_t idCode = image.range.idCodeAddresses[0];
    const struct {
        int32_t first;
        int length;
        QString problem; // empty: it can be programmed
    } cases[] = {
        {0xC2000, 32, ""},
        {0xC0000 + kCalibCopyOffset, 32, ""}, // the area is the block's copy itself
        {0xFFFFE, 2, ""},
        {0xBFFF0, 32, "the calibration area lies outside the program"},
        {0xFFFF0, 32, "the calibration area lies outside the program"},
        {0xC0000 + 20, 8, "the calibration area overlaps the product information block"},
        {0xC0000 + 50, 32, "the calibration area overlaps the block's copy of the calibration data"},
        {idCode - 3, 4, "the calibration area overlaps the ID code"},
        {0xC2000, 1, "the file has no calibration area with a checksum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " length " << std::dec << c.length);
        ProductInfo info = loaded;
        info.skipAreas[0] = {c.first, c.first + c.length - 1};
        info.calibLength = static_cast<uint8_t>(c.length);
        EXPECT_EQ(CalibrationPlacementProblem(image, info), c.problem);
    }
    ProgramImage subSystem = image;
    subSystem.layout = mlSubSystem;
    // A sub-system layout is refused a placement even with the calibration that fits a controller
    // image.
    EXPECT_FALSE(CalibrationPlacementProblem(subSystem, loaded).isEmpty());
}

// Skip area 0 starts 50 bytes into the block and runs over part of its calibration copy. A refused
// repair must tell the operator why and leave the info, the image bytes and the programming state
// exactly as loaded.
TEST_F(Repair, ACalibrationThatCannotBePlacedLeavesEverythingAsItWas) {
    TExampleSpec firmware = CalibratedExample();
    firmware.skipAreas[0] = {0xC0000 + 50, 0xC0000 + 50 + 31}; // over part of the block's copy
    ProgramImage built = BuildExampleImage(firmware);
    Load(built);
    ASSERT_EQ(file.image.status, lsChecksumMismatch); // the area's bytes spoilt the copy's checksum
    ui.shown.clear();
    const ProductInfo before = file.fileInfo;
    EXPECT_FALSE(FixCalChecksum());
    EXPECT_FALSE(file.programmingActionsOn);
    EXPECT_EQ(ui.Texts(),
              QStringList{"The calibration data cannot be programmed: the calibration area overlaps the "
                          "block's copy of the calibration data"});
    EXPECT_EQ(file.fileInfo, before);
    EXPECT_EQ(file.image.bytes, built.bytes);
}

// Zeroing 0xC000F makes loading report no product info. Neither repair may then turn programming
// on, since the checksum was not the only fault.
TEST_F(Repair, NothingBecomesProgrammableThatFailedForAnotherReason) {
    ProgramImage image = BuildExampleImage(CalibratedExample());
    image.bytes[0xC000F] = 0x00; // guard byte gone
    Load(image);
    ASSERT_EQ(file.image.status, lsNoProductInfo);
    EXPECT_FALSE(file.FixChecksum());
    EXPECT_FALSE(FixCalChecksum());
    EXPECT_FALSE(file.programmingActionsOn);
}

// An edit is a repair of the calibration: its checksum is recomputed, and a file that was
// refused for its calibration checksum alone becomes programmable.
TEST_F(Repair, CalibrationEditRepairsAndReachesTheImage) {
    // This file was refused only for its calibration checksum. An edit of one data byte must
    // recompute that checksum, keep the file checksum consistent, place the data in both copies
    // and turn programming on.
    Load(WrongCalibrationChecksum(CalibratedExample()));
    ASSERT_FALSE(file.programmingActionsOn);
    ProductInfo edited = file.fileInfo;
    edited.calibData[3] = 0xA5;
    const TRepairResult repair = file.ApplyCalibrationEdit(edited);
    TellLoadMessages(repair.messages, ui);
    EXPECT_TRUE(repair.done);
    EXPECT_TRUE(file.programmingActionsOn);
    EXPECT_EQ(file.fileInfo.calibData[3], 0xA5);
    EXPECT_FALSE(CalibChecksumWrong(file.fileInfo));
    EXPECT_EQ(ReadStoredFileChecksum(file.image), ComputeFileChecksum(file.image, file.fileInfo));
    ExpectCalibrationInPlace(file.image.bytes, file.fileInfo);
}

} // namespace
