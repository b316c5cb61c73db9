#include "image/Checksums.h"

#include "subsystem/SubSystemChecksum.h"

namespace {

constexpr int kHeaderBytes = 6;

bool InSkipArea(const ProductInfo& info, int32_t address) {
    for (int i = 0; i < info.qtySkipAreas && i < kMaxSkipAreas; ++i)
        if (info.skipAreas[i].first <= address && address <= info.skipAreas[i].last)
            return true;
    return false;
}

} // namespace

uint32_t SumImageExcludingSkipAreas(const ProgramImage& image, const ProductInfo& info, int32_t first,
                                    int32_t last) {
    uint32_t sum = 0;
    for (int32_t a = first; a <= last && a < kImageSize; ++a)
        if (!InSkipArea(info, a))
            sum += image.bytes[static_cast<size_t>(a)];
    return sum;
}

uint32_t ComputeFileChecksum(const ProgramImage& image, const ProductInfo& info) {
    if (image.layout == mlSubSystem)
        return SubSystemChecksum(image, info);
    return SumImageExcludingSkipAreas(image, info, image.range.start + kHeaderBytes, image.range.top);
}

uint32_t ReadStoredFileChecksum(const ProgramImage& image) {
    const auto* p = image.bytes.data() + image.range.checksumAddress;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteFileChecksum(ProgramImage& image, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        image.bytes[static_cast<size_t>(image.range.checksumAddress + i)] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t ComputeCalibChecksum(const ProductInfo& info) {
    uint32_t sum = 0;
    for (int i = 0; i + 2 < info.calibLength; ++i)
        sum += info.calibData[i];
    return sum;
}

uint16_t StoredCalibChecksum(const ProductInfo& info) {
    const int n = info.calibLength;
    if (n < 2)
        return 0;
    return static_cast<uint16_t>(info.calibData[n - 2] | info.calibData[n - 1] << 8);
}

void StoreCalibChecksum(ProductInfo& info, uint32_t value) {
    const int n = info.calibLength;
    if (n < 2)
        return;
    info.calibData[n - 2] = static_cast<uint8_t>(value);
    info.calibData[n - 1] = static_cast<uint8_t>(value >> 8);
}

bool CalibChecksumWrong(const ProductInfo& info) {
    return info.flashAware && info.qtySkipAreas > 0 && info.skip1Calib &&
           ComputeCalibChecksum(info) != StoredCalibChecksum(info);
}

void WriteCalibrationToImage(ProgramImage& image, const ProductInfo& info) {
    const int32_t first = info.skipAreas[0].first;
    for (int j = 0; j < info.calibLength && j < kCalibMax; ++j) {
        const int64_t address = int64_t(first) + j;
        // A calibration area outside the image would otherwise write outside it.
        if (address >= 0 && address < kImageSize)
            image.bytes[static_cast<size_t>(address)] = info.calibData[j];
    }
}
