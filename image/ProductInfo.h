// The product information block every firmware carries near the start of its program, as
// decoded from a file's start page or from the first page read back from a chip.
#pragma once

#include "image/ProgramImage.h"

#include <array>
#include <cstdint>

constexpr int kCalibMax = 32;
// Where the block keeps its copy of the calibration data, from the block's start.
constexpr int kCalibCopyOffset = 40;
constexpr int kMaxSkipAreas = 3;

struct TSkipArea {
    int32_t first = 0;
    int32_t last = 0;

    bool operator==(const TSkipArea&) const = default;
};

enum : uint8_t {
    aeSkipAreaLength = 0x01,  // a skip area has no positive length
    aeCalibAreaLength = 0x02, // the calibration area is longer than 32 bytes
};

struct ProductInfo {
    bool guardBytes = false;
    uint8_t productCode = 0;
    uint8_t softVersionMinor = 0;
    uint8_t softVersionMajor = 0;
    int32_t pcbNo = 0;
    uint8_t programMode = 0;
    bool productCodeWaived = false;
    bool flashAware = false;
    bool verifyVariant = false;
    bool rs232Interface = false;
    bool usbInterface = false;
    bool skip1Calib = false;
    uint8_t qtySkipAreas = 0;
    std::array<TSkipArea, kMaxSkipAreas> skipAreas{};
    uint32_t checksum = 0;
    std::array<uint8_t, kCalibMax> calibData{};
    uint8_t calibLength = 0;
    uint8_t areaErrors = 0;

    bool operator==(const ProductInfo&) const = default;
};

// Decodes a 256-byte page. The block sits at offset 0x40 for mlSubSystem and at 0 otherwise;
// the layout also decides the legacy products' verify variant.
ProductInfo DecodeProductInfo(const TPage& block, MemoryLayout layout);
// A chip's first page always holds the block at offset 0, whatever the file's layout; the
// file's layout still decides the legacy products' verify variant.
ProductInfo DecodeChipPage(const TPage& page, MemoryLayout fileLayout);

// What the operator is to read about bad skip or calibration area definitions, skip areas first.
TLoadMessages AreaErrorMessages(const ProductInfo& info);
