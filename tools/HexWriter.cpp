/*
 * Turns image bytes into Intel HEX text. HexRecord frames one record with its checksum.
 * WriteIntelHex walks the range in 16-byte-aligned chunks, leaves out fully erased ones, and emits
 * an address record whenever the upper 16 bits change.
 */
#include "tools/HexWriter.h"

#include <algorithm>

namespace {

constexpr int kBytesPerRecord = 16;

} // namespace

QByteArray HexRecord(uint8_t type, uint16_t offset, const QByteArray& data) {
    QByteArray raw;
    raw.append(static_cast<char>(data.size()));
    raw.append(static_cast<char>(offset >> 8));
    raw.append(static_cast<char>(offset & 0xFF));
    raw.append(static_cast<char>(type));
    raw.append(data);
    uint8_t sum = 0;
    for (char c : raw)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    // The two's complement of the byte sum, for example ":00000001FF" for end-of-file. A sum of 0
    // gives 0x100, which truncates to 0.
    raw.append(static_cast<char>(static_cast<uint8_t>(0x100 - sum)));
    return ':' + raw.toHex().toUpper();
}

QByteArray WriteIntelHex(const ProgramImage& image, int first, int last) {
    QByteArray out;
    int upper = -1;
    // Records end on 16-byte boundaries, so none crosses a 64 KiB segment.
    for (int a = first, end = 0; a <= last; a = end + 1) {
        // a | 15 is the last address of a's 16-byte line, for example 0x0C005 → 0x0C00F, which
        // makes 11 bytes.
        end = std::min(last, a | (kBytesPerRecord - 1));
        const int n = end - a + 1;
        const QByteArray data(reinterpret_cast<const char*>(image.bytes.data() + a), n);
        if (data.count('\xFF') == n)
            continue;
        // upper starts at -1, so the first record written always has a type 4 base before it.
        if ((a >> 16) != upper) {
            upper = a >> 16;
            QByteArray base;
            base.append(static_cast<char>(upper >> 8));
            base.append(static_cast<char>(upper & 0xFF));
            out += HexRecord(4, 0, base) + "\r\n";
        }
        out += HexRecord(0, static_cast<uint16_t>(a & 0xFFFF), data) + "\r\n";
    }
    out += HexRecord(1, 0, {}) + "\r\n";
    return out;
}
