// The additive checksum of a sub-system image: fixed addresses, not relative to the start page.
#pragma once

#include <cstdint>

#include "image/ProductInfo.h"
#include "image/ProgramImage.h"

uint32_t SubSystemChecksum(const ProgramImage& image, const ProductInfo& info);
