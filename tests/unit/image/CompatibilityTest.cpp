// The file/chip compatibility rules, in the order they decide.
#include <gtest/gtest.h>

#include "image/Compatibility.h"
#include "tests/support/ScriptedOperatorUi.h"

namespace {

// Gives a file or chip that passes every rule against an identical copy: guard bytes, flash-aware,
// PCB 1022, product code 11, and one 32-byte skip area 0xFFE00..0xFFE1F marked as calibration.
// Each case below changes only the fields it tests.
ProductInfo Aware() {
    ProductInfo p;
    p.guardBytes = true;
    p.flashAware = true;
    p.pcbNo = 1022;
    p.productCode = 11;
    p.qtySkipAreas = 1;
    p.skip1Calib = true;
    p.skipAreas[0] = {0xFFE00, 0xFFE1F};
    return p;
}

// Each row starts both sides from Aware(), applies its change, scripts the operator's answers and
// states the verdict. A non-empty text means exactly one box, either a question or the refusal,
// with that exact text and caption.
TEST(Compatibility, RulesTable) {
    TPage blank;
    blank.fill(0xFF);
    // data differs from blank only at byte 100. So "blank chip" and "chip data without block"
    // differ only in whether the chip page is fully erased, and that alone turns a question into
    // an abort.
    TPage data = blank;
    data[100] = 0x00;

    struct Case {
        const char* name;
        std::function<void(ProductInfo& file, ProductInfo& chip)> change;
        const TPage* page;
        bool keepCalibration;
        // The answers the scripted UI gives to question boxes. Rows that expect no question leave
        // it empty.
        std::deque<bool> answers;
        CompatResult result;
        const char* text;    // "" when no box is shown
        const char* caption;
    };
    // Texts are compared exactly, so "incompatible" in the PCB rows and "Incompatible." in the
    // file-aware row are two different messages. The "areas differ in number, OK" row asks to keep
    // calibration but still gets crGo, and so does "chip without calibration", because the chip
    // has no calibration area. The "an end differs" row moves the area's last byte from 0xFFE1F to
    // 0xFFE1E and aborts without a question.
    const Case cases[] = {
        {"file without block", [](auto& f, auto&) { f.guardBytes = false; }, &data, false, {}, crAbort,
         "Hex file and connected product are incompatible", "Abort Programming"},
        {"blank chip, OK", [](auto&, auto& c) { c = ProductInfo{}; }, &blank, false, {true}, crGo,
         "The chip appears to have been erased. Do you want to continue ?", "Chip Erased"},
        {"blank chip, Cancel", [](auto&, auto& c) { c = ProductInfo{}; }, &blank, false, {false}, crAbort,
         "The chip appears to have been erased. Do you want to continue ?", "Chip Erased"},
        {"chip data without block", [](auto&, auto& c) { c = ProductInfo{}; }, &data, false, {}, crAbort,
         "Hex file and connected product are incompatible", "Abort Programming"},
        {"other PCB", [](auto&, auto& c) { c.pcbNo = 1016; }, &data, false, {}, crAbort,
         "Hex file and connected product are incompatible", "Abort Programming"},
        {"other product code", [](auto&, auto& c) { c.productCode = 12; }, &data, false, {}, crAbort,
         "Product code conflict - Abort", "Abort Programming"},
        {"other product code, waived", [](auto& f, auto& c) { f.productCodeWaived = true; c.productCode = 12; },
         &data, false, {}, crGo, "", ""},
        {"areas differ in number, OK", [](auto& f, auto&) { f.qtySkipAreas = 2; f.skipAreas[1] = {1, 2}; }, &data,
         true, {true}, crGo, "Number of file/chip reserved data areas is different - Do you want to continue?",
         "Reserved Data Conflict"},
        {"areas differ in number, Cancel", [](auto& f, auto&) { f.qtySkipAreas = 2; }, &data, false, {false},
         crAbort, "Number of file/chip reserved data areas is different - Do you want to continue?",
         "Reserved Data Conflict"},
        {"an end differs", [](auto&, auto& c) { c.skipAreas[0].last = 0xFFE1E; }, &data, false, {}, crAbort,
         "Skip areas are different - Abort", "Abort Programming"},
        {"keep calibration", [](auto&, auto&) {}, &data, true, {}, crGoKeepCalibration, "", ""},
        {"calibration, not kept", [](auto&, auto&) {}, &data, false, {}, crGo, "", ""},
        {"chip without calibration", [](auto&, auto& c) { c.skip1Calib = false; }, &data, true, {}, crGo, "", ""},
        {"chip not aware, OK", [](auto&, auto& c) { c.flashAware = false; }, &data, false, {true}, crGo,
         "Hardware product is not PC aware. Do you want to continue ?", "Continue"},
        {"chip not aware, Cancel", [](auto&, auto& c) { c.flashAware = false; }, &data, false, {false}, crAbort,
         "Hardware product is not PC aware. Do you want to continue ?", "Continue"},
        {"file not aware", [](auto& f, auto&) { f.flashAware = false; }, &data, false, {}, crAbort,
         "Hex file and connected product are Incompatible.", "Abort Programming"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProductInfo file = Aware();
        ProductInfo chip = Aware();
        // The change runs after both copies are built, so assigning ProductInfo{} to the chip
        // models a chip with no decoded block at all.
        c.change(file, chip);
        TScriptedOperatorUi ui;
        ui.answers = c.answers;
        const TCompatVerdict verdict = CheckCompatibility(file, chip, *c.page, c.keepCalibration, ui);
        // A refusal is told by the caller, once the operation is settled.
        if (!verdict.refusal.isEmpty()) {
            // The verdict only carries the refusal text. Nothing may reach the UI before
            // TellRefusal, or an abort row would count two boxes.
            EXPECT_TRUE(ui.shown.empty());
        }
        // Showing the refusal here lets abort rows and question rows be checked the same way: one
        // box.
        TellRefusal(verdict, ui);
        EXPECT_EQ(verdict.result, c.result);
        if (*c.text == '\0') {
            EXPECT_TRUE(ui.shown.empty());
        } else {
            // ASSERT rather than EXPECT, so shown[0] is never read from an empty list.
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].text, QString::fromLatin1(c.text));
            EXPECT_EQ(ui.shown[0].caption, QString::fromLatin1(c.caption));
        }
    }
}

// CheckConnectedProduct decodes chip.chipPage itself and stores both the verdict and the decoded
// info in the chip. The page has guards 0x12 at 0 and 0xCD at 15 and legacy code 10, which decodes
// as PCB 1016. A refusal is returned, not shown.
TEST(Compatibility, TheChipPageIsDecodedAndJudgedWithoutShowingIt) {
    TConnectedChip chip;
    chip.chipPage.fill(0xFF);
    chip.chipPage[0] = 0x12;
    chip.chipPage[15] = 0xCD;
    chip.chipPage[6] = 10; // legacy product (no option bits), PCB 1016
    // Clearing byte 9 next to the code at byte 6 is the legacy form that Block::legacy builds in
    // the product-info tests.
    chip.chipPage[9] = 0x00;

    ProductInfo file = Aware();
    file.pcbNo = 1016;
    // Legacy code 10 decodes as product code 10 with no skip areas, so the file is set to match on
    // both and only the PCB can differ.
    file.productCode = 10;
    file.qtySkipAreas = 0;
    TScriptedOperatorUi ui;
    EXPECT_EQ(CheckConnectedProduct(file, mlFlash256K, false, chip, ui).result, crGo);
    EXPECT_EQ(chip.compatResult, crGo);
    EXPECT_EQ(chip.chipInfo.pcbNo, 1016);

    // Only the PCB changes, so the second call fails on the PCB rule and returns the same refusal
    // text as the "other PCB" row.
    file.pcbNo = 1022;
    const TCompatVerdict refused = CheckConnectedProduct(file, mlFlash256K, false, chip, ui);
    EXPECT_EQ(chip.compatResult, crAbort);
    EXPECT_EQ(refused.refusal, QStringLiteral("Hex file and connected product are incompatible"));
    EXPECT_TRUE(ui.shown.empty());
    // Neither call displays the decoded chip information.
    EXPECT_EQ(ui.chipInfoShown, 0);
}

} // namespace
