/*
 * Builds, at compile time, two 256-entry tables holding the low and high bytes of the 16-bit CRC
 * register after eight shifts of each byte value. The running CRC is then updated one data byte
 * per table lookup, and a whole buffer is run from the 0xFF, 0xFF start.
 */
#include "subsystem/crc.h"

#include <array>

namespace {

struct TCrcTables {
    std::array<uint8_t, 256> low{};
    std::array<uint8_t, 256> high{};
};

constexpr TCrcTables MakeTables() {
    TCrcTables t;
    for (unsigned i = 0; i < 256; ++i) {
        unsigned reg = i;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? (reg >> 1) ^ 0xA001 : reg >> 1;
        t.low[i] = static_cast<uint8_t>(reg);
        t.high[i] = static_cast<uint8_t>(reg >> 8);
    }
    return t;
}

constexpr TCrcTables kTables = MakeTables();

} // namespace

void UpdateTableCrc(uint8_t data, uint8_t& crcLow, uint8_t& crcHigh) {
    const uint8_t i = data ^ crcLow;
    // The index is data XOR the low byte; the old high byte moves down into the low byte, as the
    // register shifts right by eight.
    crcLow = kTables.low[i] ^ crcHigh;
    crcHigh = kTables.high[i];
}

void CalcTableCrc(const QByteArray& data, uint8_t count, uint8_t& crcLow, uint8_t& crcHigh) {
    crcLow = 0xFF;
    crcHigh = 0xFF;
    // The 8-bit count caps coverage at 255 bytes; shorter data stops at its own end.
    const int n = count < data.size() ? count : static_cast<int>(data.size());
    for (int i = 0; i < n; ++i)
        UpdateTableCrc(static_cast<uint8_t>(data[i]), crcLow, crcHigh);
}
