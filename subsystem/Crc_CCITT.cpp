/*
 * Each data byte is fed in least significant bit first, and a set feedback bit XORs 0x8408 into
 * the shifted CRC.
 */
#include "subsystem/Crc_CCITT.h"

void UpdateCrc(uint16_t& crc, uint8_t data) {
    for (int bit = 0; bit < 8; ++bit) {
        const bool feedback = ((data >> bit) ^ crc) & 1;
        crc >>= 1;
        if (feedback)
            crc ^= 0x8408;
    }
}
