// The product information block as a file's start page and as a chip's first page read back,
// each 256 arbitrary bytes: decoding, the file/chip compatibility check with the operator's
// answers from the input, the properties rows, and the checksum and calibration routines that
// take their skip areas from the decoded record.
#include "image/Checksums.h"
#include "image/Compatibility.h"
#include "image/FlashInfoText.h"
#include "image/ProductInfo.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/ScriptedOperatorUi.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

TPage TakePage(const uint8_t*& p, size_t& size) {
    TPage page;
    page.fill(0xFF);
    const size_t n = std::min<size_t>(size, page.size());
    std::copy_n(p, n, page.begin());
    p += n;
    size -= n;
    return page;
}

void CheckRecord(const ProductInfo& info) {
    if (!info.guardBytes)
        FUZZ_CHECK(info == ProductInfo{});
    FUZZ_CHECK(info.qtySkipAreas <= kMaxSkipAreas);
    FUZZ_CHECK(info.calibLength <= kCalibMax);
    FUZZ_CHECK(info.programMode <= 7);
    for (size_t i = info.calibLength; i < info.calibData.size(); ++i)
        FUZZ_CHECK(info.calibData[i] == 0);
    for (const QString& value : FlashInfoValues(info))
        FUZZ_CHECK(value.size() < 64);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const auto layout = static_cast<MemoryLayout>(data[0] % (mlSubSystem + 1));
    const uint8_t answers = data[1];
    data += 2;
    size -= 2;
    const TPage block = TakePage(data, size);
    const TPage chipPage = TakePage(data, size);

    const ProductInfo file = DecodeProductInfo(block, layout);
    CheckRecord(file);
    TScriptedOperatorUi ui;
    for (int bit = 0; bit < 4; ++bit)
        ui.answers.push_back((answers >> bit) & 1);
    TConnectedChip chip;
    chip.chipPage = chipPage;
    const TCompatVerdict verdict = CheckConnectedProduct(file, layout, answers & 0x40, chip, ui);
    FUZZ_CHECK(verdict.result == chip.compatResult);
    FUZZ_CHECK(verdict.refusal.isEmpty() || verdict.result == crAbort);
    CheckRecord(chip.chipInfo);
    // Nothing may go on with a chip or a file whose block was not found, unless the chip is blank.
    if (chip.compatResult != crAbort && !chip.chipInfo.guardBytes)
        FUZZ_CHECK(std::all_of(chipPage.begin(), chipPage.end(), [](uint8_t b) { return b == 0xFF; }));
    if (chip.compatResult != crAbort)
        FUZZ_CHECK(file.guardBytes);

    // The record's skip and calibration areas drive the checksums and the calibration write,
    // wherever they point.
    ProgramImage image;
    std::copy(block.begin(), block.end(), image.bytes.begin() + 0xC0000);
    image.bytes[0xFFFFF] = 0;
    if (image.ClassifyLayout()) {
        ComputeFileChecksum(image, file);
        ProductInfo edited = file;
        StoreCalibChecksum(edited, ComputeCalibChecksum(edited));
        FUZZ_CHECK(!CalibChecksumWrong(edited));
        WriteCalibrationToImage(image, chip.chipInfo);
    }
    return 0;
}
