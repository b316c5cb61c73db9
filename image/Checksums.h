// The two additive checksums a firmware image guards itself with: the 32-bit file checksum
// stored in the product block, and the 16-bit calibration checksum at the end of the
// calibration data.
#pragma once

#include <cstdint>

#include "image/ProductInfo.h"
#include "image/ProgramImage.h"

// Over the whole program but the block's six header bytes and the skip areas of info.
// Sum of the image bytes first..last (inclusive) that lie in none of info's skip areas.
uint32_t SumImageExcludingSkipAreas(const ProgramImage& image, const ProductInfo& info, int32_t first,
                                    int32_t last);
uint32_t ComputeFileChecksum(const ProgramImage& image, const ProductInfo& info);
uint32_t ReadStoredFileChecksum(const ProgramImage& image);
void WriteFileChecksum(ProgramImage& image, uint32_t value);

uint32_t ComputeCalibChecksum(const ProductInfo& info);
uint16_t StoredCalibChecksum(const ProductInfo& info);
void StoreCalibChecksum(ProductInfo& info, uint32_t value);
// Only a flash-aware record whose first skip area is the calibration area can be wrong.
bool CalibChecksumWrong(const ProductInfo& info);

// Copies the record's calibration data into the image's calibration area (skip area 1).
void WriteCalibrationToImage(ProgramImage& image, const ProductInfo& info);
