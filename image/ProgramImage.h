// The in-memory copy of the target's flash that a firmware file is loaded into, with the
// Intel HEX and raw loaders, the page queries and the memory layout classification.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <QString>

#include "image/LoadResult.h"

enum MemoryLayout : uint8_t {
    mlFlash256K = 0,
    mlFlash16K = 1,
    mlFlash512K = 2,
    mlFlash384K = 3,
    mlSubSystem = 4,
};

const char* MemoryLayoutName(MemoryLayout layout);

constexpr int kImageSize = 0x100000;
constexpr int kPageSize = 256;
constexpr int kIdCodeLength = 7;
constexpr int kBinaryLoadAddress = 0x80000;
constexpr int kBinaryLoadLimit = 100000;

using TPage = std::array<uint8_t, kPageSize>;
using TIdCode = std::array<uint8_t, kIdCodeLength>;
// Where the boot loader's ID code bytes lie, from the start of the vector page.
constexpr std::array<int32_t, kIdCodeLength> kIdCodeOffsets = {0xDF, 0xE3, 0xEB, 0xEF, 0xF3, 0xF7, 0xFB};

struct ProgramRange {
    int32_t start = 0;
    int32_t top = 0;
    int32_t blockAddress = 0;
    int32_t checksumAddress = 0;
    std::array<int32_t, kIdCodeLength> idCodeAddresses{};
};

class ProgramImage {
public:
    ProgramImage();

    std::vector<uint8_t> bytes; // kImageSize bytes, target address A at element A
    QString fileName;
    int32_t extendedBase = 0;
    bool eofSeen = false;
    LoadStatus status = lsNotLoaded;
    MemoryLayout layout = mlFlash256K;
    ProgramRange range;
    TPage blockCopy{};
    // Extended segment address records are ignored by design; a non-zero one means the
    // file's author meant its data elsewhere, which the operator should hear about.
    bool nonZeroSegmentRecord = false;

    // Both loaders set status and eofSeen and return the status with what the operator is to
    // read about a failure (nothing for a missing file).
    TLoadResult LoadHexFile();
    TLoadResult LoadBinaryFile();
    // The same loaders over contents already in memory (the file's whole text or bytes).
    TLoadResult LoadHexText(std::string_view text);
    TLoadResult LoadBinaryData(std::string_view data);
    void ClearImage();
    bool ClassifyLayout();

    bool IsPageUsed(int address) const;
    bool FirstUsedPage(int& address) const;
    bool LastUsedPage(int& address) const;
    int CountUsedPages() const;
    TIdCode ReadImageIdCode() const;
};
