// The calibration data as the calibration dialogs pass it around: 32 bytes and the number of
// meaningful ones (2 to 32), the last two of which hold the calibration checksum.
#pragma once

#include "image/Checksums.h"
#include "image/ProductInfo.h"

#include <array>
#include <cstdint>

struct CalibRecord {
    std::array<uint8_t, kCalibMax> data{};
    uint8_t length = 0;

    bool operator==(const CalibRecord&) const = default;
};

inline CalibRecord CalibOf(const ProductInfo& info) {
    return {info.calibData, info.calibLength};
}

inline void SetCalib(ProductInfo& info, const CalibRecord& record) {
    info.calibData = record.data;
    info.calibLength = record.length;
}

// The checksum rules live with the product record; a record with only calibration data set
// uses them unchanged.
inline uint32_t CalibSum(const CalibRecord& record) {
    ProductInfo info;
    SetCalib(info, record);
    return ComputeCalibChecksum(info);
}

inline uint16_t StoredCalibSum(const CalibRecord& record) {
    ProductInfo info;
    SetCalib(info, record);
    return StoredCalibChecksum(info);
}

// Writes the computed checksum into the record's last two bytes and returns it.
inline uint32_t StoreCalibSum(CalibRecord& record) {
    ProductInfo info;
    SetCalib(info, record);
    const uint32_t sum = ComputeCalibChecksum(info);
    StoreCalibChecksum(info, sum);
    record = CalibOf(info);
    return sum;
}
