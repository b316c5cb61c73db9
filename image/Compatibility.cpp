/*
 * Judges a connected chip against the loaded file in a fixed order: guard bytes, PC awareness, PCB
 * number, product code, then the skip areas and whether calibration is kept. Each failing step
 * either refuses, returning crAbort with a text for TellRefusal, or asks the operator and returns
 * crGo or crAbort from the answer. CheckConnectedProduct decodes the chip page first and stores
 * the result on the chip record.
 */
#include "image/Compatibility.h"

#include "operator/OperatorQuestions.h"

#include <algorithm>

namespace {

const QString kAbortCaption = QStringLiteral("Abort Programming");

TCompatVerdict Refuse(const QString& text) {
    return {crAbort, text};
}

// A cancelled question yields crAbort with an empty refusal, so TellRefusal shows nothing more.
TCompatVerdict Ask(TOperatorQuestions& ui, const QString& text, const QString& caption) {
    return {ui.ShowCaptionBox(text, caption, TBoxButtons::OkCancel) ? crGo : crAbort, {}};
}

// Compares only the file's first qtySkipAreas entries; it runs only once the two counts are known
// to be equal.
bool SkipAreasDiffer(const ProductInfo& file, const ProductInfo& chip) {
    for (int i = 0; i < file.qtySkipAreas && i < kMaxSkipAreas; ++i)
        if (file.skipAreas[i].first != chip.skipAreas[i].first ||
            file.skipAreas[i].last != chip.skipAreas[i].last)
            return true;
    return false;
}

} // namespace

const char* OperationName(OperationKind kind) {
    switch (kind) {
    case okErase:
        return "erase";
    case okReadInfo:
        return "read";
    default:
        return "program";
    }
}

TCompatVerdict CheckCompatibility(const ProductInfo& file, const ProductInfo& chip, const TPage& chipPage,
                                  bool keepCalibration, TOperatorQuestions& ui) {
    const QString incompatible = QStringLiteral("Hex file and connected product are incompatible");
    if (!file.guardBytes)
        return Refuse(incompatible);
    if (!chip.guardBytes) {
        // A chip page without guard bytes that is all 0xFF is taken as erased, so the operator is
        // asked instead of refused.
        const bool blank = std::all_of(chipPage.begin(), chipPage.end(), [](uint8_t b) { return b == 0xFF; });
        if (blank)
            return Ask(ui, QStringLiteral("The chip appears to have been erased. Do you want to continue ?"),
                       QStringLiteral("Chip Erased"));
        return Refuse(incompatible);
    }
    if (!chip.flashAware)
        return Ask(ui, QStringLiteral("Hardware product is not PC aware. Do you want to continue ?"),
                   QStringLiteral("Continue"));
    if (!file.flashAware)
        return Refuse(QStringLiteral("Hex file and connected product are Incompatible."));
    if (file.pcbNo != chip.pcbNo)
        return Refuse(incompatible);
    // A product code mismatch is let through when the file waives the code.
    if (file.productCode != chip.productCode && !file.productCodeWaived)
        return Refuse(QStringLiteral("Product code conflict - Abort"));
    // A count difference only asks; if the operator goes on, the areas are not compared and
    // keeping calibration is never chosen.
    if (file.qtySkipAreas != chip.qtySkipAreas)
        return Ask(
            ui,
            QStringLiteral("Number of file/chip reserved data areas is different - Do you want to continue?"),
            QStringLiteral("Reserved Data Conflict"));
    if (SkipAreasDiffer(file, chip))
        return Refuse(QStringLiteral("Skip areas are different - Abort"));
    // The chip keeps its calibration only when both sides mark skip area 1 as calibration and the
    // caller asked for it.
    if (file.qtySkipAreas > 0 && file.skip1Calib && chip.skip1Calib && keepCalibration)
        return {crGoKeepCalibration, {}};
    return {crGo, {}};
}

void TellRefusal(const TCompatVerdict& verdict, TOperatorQuestions& ui) {
    if (!verdict.refusal.isEmpty())
        ui.ShowCaptionBox(verdict.refusal, kAbortCaption, TBoxButtons::Ok);
}

TCompatVerdict CheckConnectedProduct(const ProductInfo& file, MemoryLayout fileLayout, bool keepCalibration,
                                     TConnectedChip& chip, TOperatorQuestions& ui) {
    // The chip page is decoded with the file's layout.
    chip.chipInfo = DecodeChipPage(chip.chipPage, fileLayout);
    const TCompatVerdict verdict =
        CheckCompatibility(file, chip.chipInfo, chip.chipPage, keepCalibration, ui);
    chip.compatResult = verdict.result;
    return verdict;
}
