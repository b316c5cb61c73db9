// A sub-system card's application area: received blocks collect in a copy and reach the flash
// only when the card is told to flash them, as the card rewrites its program in one go.
#pragma once

#include "sim/SimFlash.h"

#include <cstdint>

class TSubSystemStore {
public:
    static constexpr int kAreaStart = 0x80000;
    static constexpr int kAreaLast = 0x8F7FD; // the rest of the bank holds the card's own loader
    static constexpr int kAreaSize = kAreaLast - kAreaStart + 1;

    explicit TSubSystemStore(TSimFlash& flash);

    // Offsets count from kAreaStart. False when the offset lies outside the area; bytes past
    // its end are dropped.
    bool Write(int offset, uint8_t byte);
    // Table CRC (high, low) of the first count received bytes.
    uint16_t Crc(int count) const;
    // The received area replaces the flash's.
    void Commit();

private:
    TSimFlash& flash_;
    TSimFlash staging_;
};
