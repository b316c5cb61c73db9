/*
 * Decodes a firmware's product information block from a 256-byte page into a ProductInfo, and
 * turns its area errors into operator messages. Decode checks the two guard bytes first. It then
 * follows sub-system rules, or the legacy product table when bit 0 of byte 9 is clear, or else the
 * option bytes and skip areas. Only DecodeProductInfo shifts the block by 0x40, and only for
 * mlSubSystem.
 */
#include "image/ProductInfo.h"

#include <algorithm>

namespace {

constexpr uint8_t kGuardFirst = 0x12;
constexpr uint8_t kGuardLast = 0xCD;
constexpr int kSubSystemBlockOffset = 0x40;

// Little-endian: bytes 78 56 34 12 give 0x12345678.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Older firmware has no option bytes; what it is comes from its product code.
void ApplyLegacyTable(ProductInfo& info) {
    struct Row {
        std::initializer_list<uint8_t> codes;
        int32_t pcbNo;
        uint8_t programMode;
        bool waived;
        bool usb;
    };
    static const Row rows[] = {
        {{6}, 1052, 2, false, true},
        {{10, 19}, 1016, 0, true, false},
        {{11, 12, 15, 16, 17, 18, 51}, 1022, 0, true, false},
        {{13}, 1052, 0, true, true},
        {{14}, 1075, 0, true, true},
        {{21}, 1027, 0, false, false},
        {{23, 30}, 1040, 0, true, false},
        {{31}, 1082, 0, true, true},
        {{40}, 1013, 1, false, false},
        {{41}, 1069, 1, false, false},
        {{70}, 1079, 1, false, true},
        {{92}, 1095, 2, false, true},
    };
    const auto row = std::find_if(std::begin(rows), std::end(rows), [&](const Row& r) {
        return std::find(r.codes.begin(), r.codes.end(), info.productCode) != r.codes.end();
    });
    // An unlisted product code changes only the interface flags: USB here, and flash-aware and
    // RS-232 below, which every legacy product gets.
    if (row == std::end(rows)) {
        info.usbInterface = true;
    } else {
        info.pcbNo = row->pcbNo;
        info.programMode = row->programMode;
        info.productCodeWaived = row->waived;
        info.usbInterface = row->usb;
        if (info.productCode == 6)
            info.productCode = 100;
        // Only these two codes get skip areas from the table; every other legacy product keeps
        // qtySkipAreas at 0.
        if (info.productCode == 40 || info.productCode == 41) {
            info.qtySkipAreas = 2;
            info.skipAreas[0] = {0xFA000, 0xFBFFF};
            info.skipAreas[1] = {0xE0000, 0xEFFFF};
        }
    }
    info.flashAware = true;
    info.rs232Interface = true;
}

void DecodeOptionBytes(const uint8_t* b, ProductInfo& info) {
    const uint8_t a = b[9];
    const uint8_t o = b[10];
    info.flashAware = a & 0x01;
    // Example: a = 0x25 gives flashAware on, programMode (0x25 >> 1) & 7 = 2, the waiver off and
    // verifyVariant on.
    info.programMode = (a >> 1) & 0x07;
    info.productCodeWaived = a & 0x10;
    info.verifyVariant = a & 0x20;
    info.rs232Interface = o & 0x01;
    info.usbInterface = o & 0x02;
    // Two bits give 0 to 3 areas, which never exceeds kMaxSkipAreas, so DecodeSkipAreas stays
    // inside skipAreas.
    info.qtySkipAreas = (o >> 3) & 0x03;
    info.skip1Calib = o & 0x20;
    info.pcbNo = b[11] | b[12] << 8;
    info.softVersionMinor = b[13];
    info.softVersionMajor = b[14];
}

void DecodeSkipAreas(const uint8_t* b, ProductInfo& info) {
    for (int i = 0; i < info.qtySkipAreas; ++i) {
        TSkipArea& area = info.skipAreas[i];
        // Area i takes the two little-endian words at bytes 16 + 8i and 20 + 8i; three areas reach
        // byte 39, just before the calibration copy at 40.
        area.first = static_cast<int32_t>(Le32(b + 16 + 8 * i));
        area.last = static_cast<int32_t>(Le32(b + 20 + 8 * i));
        // 64-bit so that addresses far apart cannot overflow into a positive length.
        const int64_t length = int64_t(area.last) - area.first + 1;
        if (length <= 0)
            info.areaErrors |= aeSkipAreaLength;
        // With skip1Calib, the first area is the calibration area and its data comes from the
        // block's copy at kCalibCopyOffset. A length over 32 is refused, so calibData cannot
        // overflow.
        if (i == 0 && info.skip1Calib) {
            if (length > kCalibMax) {
                info.areaErrors |= aeCalibAreaLength;
            } else if (length > 0) {
                info.calibLength = static_cast<uint8_t>(length);
                std::copy_n(b + kCalibCopyOffset, length, info.calibData.begin());
            }
        }
    }
}

} // namespace

namespace {

ProductInfo Decode(const uint8_t* b, MemoryLayout layout, bool subSystemRules) {
    ProductInfo info;
    if (b[0] != kGuardFirst || b[15] != kGuardLast)
        return info;
    info.guardBytes = true;
    info.productCode = b[6];
    info.checksum = Le32(b + 2);
    const bool newFormat = b[9] & 0x01;
    // Sub-system blocks never use the legacy table or skip areas. A new-format one takes the
    // option bytes with programMode forced to 0; an old one keeps only the code and checksum.
    if (subSystemRules) {
        if (newFormat) {
            DecodeOptionBytes(b, info);
            info.programMode = 0;
        }
        return info;
    }
    if (!newFormat) {
        info.rs232Interface = true;
        info.verifyVariant = layout != mlFlash16K;
        ApplyLegacyTable(info);
        return info;
    }
    DecodeOptionBytes(b, info);
    DecodeSkipAreas(b, info);
    return info;
}

} // namespace

ProductInfo DecodeProductInfo(const TPage& block, MemoryLayout layout) {
    const bool subSystem = layout == mlSubSystem;
    return Decode(block.data() + (subSystem ? kSubSystemBlockOffset : 0), layout, subSystem);
}

ProductInfo DecodeChipPage(const TPage& page, MemoryLayout fileLayout) {
    return Decode(page.data(), fileLayout, false);
}

TLoadMessages AreaErrorMessages(const ProductInfo& info) {
    TLoadMessages messages;
    if (info.areaErrors & aeSkipAreaLength)
        messages.append({TLoadMessageKind::Error, QStringLiteral("Error - Incorrect Skip Area Definition")});
    if (info.areaErrors & aeCalibAreaLength)
        messages.append(
            {TLoadMessageKind::Error, QStringLiteral("Error - Incorrect Calibration Area Definition")});
    return messages;
}
