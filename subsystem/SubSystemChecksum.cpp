#include "subsystem/SubSystemChecksum.h"

#include "image/Checksums.h"

uint32_t SubSystemChecksum(const ProgramImage& image, const ProductInfo& info) {
    uint32_t sum = 0;
    for (int a = 0x80000; a < 0x80040; ++a)
        sum += image.bytes[static_cast<size_t>(a)];
    // The block's first guard byte, the byte after it and the stored checksum are never summed.
    return sum + SumImageExcludingSkipAreas(image, info, 0x80046, 0x8F7FD);
}
