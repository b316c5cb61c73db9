// Bit-serial CRC-16 (CCITT polynomial, reflected: 0x8408) that checks each programmed page.
#pragma once

#include <cstdint>

// One byte into the running CRC; no start or final value is applied here.
void UpdateCrc(uint16_t& crc, uint8_t data);
