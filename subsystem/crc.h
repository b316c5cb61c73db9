// Table-driven CRC-16/MODBUS (reflected 0xA001, start 0xFFFF, no final XOR) that every packet
// carries and that the sub-system engine runs over a whole image.
#pragma once

#include <cstdint>

#include <QByteArray>

// CRC of the first count bytes of data, starting from 0xFF, 0xFF.
void CalcTableCrc(const QByteArray& data, uint8_t count, uint8_t& crcLow, uint8_t& crcHigh);
// One step of the same CRC; the caller starts both bytes at 0xFF.
void UpdateTableCrc(uint8_t data, uint8_t& crcLow, uint8_t& crcHigh);
