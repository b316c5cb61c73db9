/*
 * Received bytes collect in a copy that starts filled with 0xFF, so bytes never received read as
 * erased; Crc reads only that copy, and Commit writes all of it into the flash at kAreaStart.
 */
#include "sim/SubSystemStore.h"

#include "subsystem/crc.h"

#include <algorithm>

TSubSystemStore::TSubSystemStore(TSimFlash& flash) : flash_(flash), staging_(kAreaSize, 0xFF) {}

bool TSubSystemStore::Write(int offset, uint8_t byte) {
    if (offset < 0 || offset >= kAreaSize)
        return false;
    staging_[static_cast<size_t>(offset)] = byte;
    return true;
}

uint16_t TSubSystemStore::Crc(int count) const {
    uint8_t low = 0xFF;
    uint8_t high = 0xFF;
    // The count is capped at the area size; a count of zero or less returns the start value
    // 0xFFFF.
    for (int i = 0; i < std::min(count, kAreaSize); ++i)
        UpdateTableCrc(staging_[static_cast<size_t>(i)], low, high);
    return static_cast<uint16_t>(high << 8 | low);
}

void TSubSystemStore::Commit() {
    std::copy(staging_.begin(), staging_.end(), flash_.begin() + kAreaStart);
}
