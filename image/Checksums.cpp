/*
 * Computes, reads and writes the image's two checksums. The file checksum sums image bytes outside
 * the skip areas, or uses the subsystem rules for a subsystem layout, and is kept as four
 * little-endian bytes at the range's checksum address. The calibration checksum sums all
 * calibration bytes but the last two and keeps its low 16 bits, low byte first, in those two.
 * WriteCalibrationToImage puts the calibration bytes at the start of skip area 1.
 */
#include "image/Checksums.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "subsystem/SubSystemChecksum.h"

namespace {

// The bytes at the start of the range that the file checksum leaves out.
constexpr int kHeaderBytes = 6;

} // namespace

uint32_t SumImageExcludingSkipAreas(const ProgramImage& image, const ProductInfo& info, int32_t first,
                                    int32_t last) {
    // The range is clamped to the image: a negative first starts at 0, and a last past the end
    // stops at the image's last byte.
    const int64_t low = std::max(first, 0);
    const int64_t high = std::min(last, kImageSize - 1);
    // The skip areas, in address order, cut the range into runs that are summed whole.
    std::vector<TSkipArea> skips;
    // Only the first qtySkipAreas entries count, at most kMaxSkipAreas; an inverted area (first >
    // last) is dropped.
    for (int i = 0; i < info.qtySkipAreas && i < kMaxSkipAreas; ++i)
        if (info.skipAreas[i].first <= info.skipAreas[i].last)
            skips.push_back(info.skipAreas[i]);
    std::sort(skips.begin(), skips.end(), [](const TSkipArea& x, const TSkipArea& y) { return x.first < y.first; });
    uint32_t sum = 0;
    const auto addRun = [&](int64_t from, int64_t to) { // inclusive
        if (from <= to)
            sum = std::accumulate(image.bytes.begin() + from, image.bytes.begin() + to + 1, sum);
    };
    // With range 0..99 and skips 10..19 and 15..29, the runs are 0..9, then 20..14 (empty,
    // skipped), then 30..99. from only moves forward, so overlapping areas are still left out, and
    // 64-bit arithmetic keeps last + 1 from overflowing.
    int64_t from = low;
    for (const TSkipArea& skip : skips) {
        addRun(from, std::min<int64_t>(int64_t{skip.first} - 1, high));
        from = std::max<int64_t>(from, int64_t{skip.last} + 1);
    }
    addRun(from, high);
    return sum;
}

uint32_t ComputeFileChecksum(const ProgramImage& image, const ProductInfo& info) {
    if (image.layout == mlSubSystem)
        return SubSystemChecksum(image, info);
    return SumImageExcludingSkipAreas(image, info, image.range.start + kHeaderBytes, image.range.top);
}

uint32_t ReadStoredFileChecksum(const ProgramImage& image) {
    const auto* p = image.bytes.data() + image.range.checksumAddress;
    // Little-endian: p[0] is the lowest byte.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteFileChecksum(ProgramImage& image, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        image.bytes[static_cast<size_t>(image.range.checksumAddress + i)] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t ComputeCalibChecksum(const ProductInfo& info) {
    uint32_t sum = 0;
    // Bytes 0..length-3 are summed; a length of 2 or less sums nothing and gives 0.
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
    // Low byte first; any bits above the low 16 of the sum are dropped.
    info.calibData[n - 2] = static_cast<uint8_t>(value);
    info.calibData[n - 1] = static_cast<uint8_t>(value >> 8);
}

bool CalibChecksumWrong(const ProductInfo& info) {
    return info.flashAware && info.qtySkipAreas > 0 && info.skip1Calib &&
           ComputeCalibChecksum(info) != StoredCalibChecksum(info);
}

void WriteCalibrationToImage(ProgramImage& image, const ProductInfo& info) {
    const int32_t first = info.skipAreas[0].first;
    // Bounded by kCalibMax as well, so an oversized calibLength cannot read past calibData.
    for (int j = 0; j < info.calibLength && j < kCalibMax; ++j) {
        const int64_t address = int64_t(first) + j;
        // A calibration area outside the image would otherwise write outside it.
        if (address >= 0 && address < kImageSize)
            image.bytes[static_cast<size_t>(address)] = info.calibData[j];
    }
}
