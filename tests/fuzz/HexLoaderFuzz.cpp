// The firmware loader and the analysis after it, fed arbitrary file contents: as HEX text, as
// a raw "bin" file, and as records rebuilt into well-formed HEX lines, so that the fuzzer also
// gets past the record checks into the layout, product block and checksum analysis.
#include "image/Checksums.h"
#include "image/ProgramFile.h"
#include "operator/LoadReport.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/ScriptedOperatorUi.h"
#include "tools/HexWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

enum TMode : uint8_t { mdText, mdRecords, mdBinary, mdModes };

// Each record in the input: type, count, offset high, offset low, then up to count data
// bytes. The lines carry correct checksums; expected receives what the loader must store.
std::string RecordsAsHex(const uint8_t* p, size_t size, std::vector<uint8_t>& expected) {
    std::string text;
    int32_t base = 0;
    bool stopped = false;
    for (size_t i = 0; i + 4 <= size;) {
        const uint8_t type = p[i] % 8;
        const size_t count = std::min<size_t>(p[i + 1], size - i - 4);
        const uint16_t offset = static_cast<uint16_t>(p[i + 2] << 8 | p[i + 3]);
        const QByteArray data(reinterpret_cast<const char*>(p + i + 4), static_cast<qsizetype>(count));
        i += 4 + count;
        text += HexRecord(type, offset, data).toStdString() + (p[0] & 1 ? "\r\n" : "\n");
        if (stopped)
            continue;
        if (type == 0) {
            for (size_t k = 0; k < count; ++k) {
                const int32_t address = base + offset + static_cast<int32_t>(k);
                if (address >= kImageSize) {
                    stopped = true;
                    break;
                }
                expected[static_cast<size_t>(address)] =
                    static_cast<uint8_t>(data[static_cast<qsizetype>(k)]);
            }
        } else if (type == 4) {
            // The upper address word is the value of all the data: leading zeros are allowed.
            bool above = count > 0 && static_cast<uint8_t>(data.back()) > 0xF;
            for (qsizetype k = 0; k + 1 < data.size(); ++k)
                above = above || data[k] != 0;
            if (above)
                stopped = true;
            else
                base = count > 0 ? static_cast<uint8_t>(data.back()) << 16 : 0;
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const auto mode = static_cast<TMode>(data[0] % mdModes);
    ++data;
    --size;
    TScriptedOperatorUi ui;
    TProgramFile file;
    std::vector<uint8_t> expected(kImageSize, 0xFF);
    std::string contents;
    switch (mode) {
    case mdRecords:
        contents = RecordsAsHex(data, size, expected);
        break;
    default:
        contents.assign(reinterpret_cast<const char*>(data), size);
        break;
    }
    const TLoadResult loaded = file.OpenProgramContents(
        mode == mdBinary ? QStringLiteral("fuzz.bin") : QStringLiteral("fuzz.hex"), contents);
    TellLoadMessages(loaded.messages, ui);
    const ProgramImage& image = file.image;
    FUZZ_CHECK(loaded.status == image.status);

    // Well-formed lines always pass the record checks, and what they hold is in the image.
    if (mode == mdRecords) {
        FUZZ_CHECK(image.status != lsNotLoaded);
        if (image.status != lsBadRecord && image.status != lsBadAddress)
            FUZZ_CHECK(image.bytes == expected);
    }
    // Only a clean load may be programmed, and only an image with a used page loads cleanly.
    if (file.programmingActionsOn) {
        FUZZ_CHECK(file.LoadedCleanly());
        FUZZ_CHECK(file.UsedPages() > 0);
        FUZZ_CHECK(ReadStoredFileChecksum(image) == ComputeFileChecksum(image, file.fileInfo));
        FUZZ_CHECK(!CalibChecksumWrong(file.fileInfo));
    }
    // A repair is offered only where it cannot make a bad image programmable.
    if (file.FixChecksum() || file.FixCalChecksum().done) {
        FUZZ_CHECK(file.CanRepair());
        FUZZ_CHECK(file.fileInfo.guardBytes);
    }
    return 0;
}
