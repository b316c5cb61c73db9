/*
 * Builds request frames from type, a little-endian 16-bit value, the payload and its CRC, with
 * every byte from 0xFA up escaped between the markers. Parses replies by undoing those escapes
 * between the given marker positions and checking that the last two decoded bytes equal the CRC of
 * the rest.
 */
#include "subsystem/packet.h"

#include "subsystem/crc.h"

namespace {

constexpr uint8_t kEscape = 0xFA;

void AppendEscaped(QByteArray& out, uint8_t b) {
    // Bytes 0xFA to 0xFF go out as 0xFA and their offset from it, so no marker value appears
    // inside the body; 0xFE becomes FA 04.
    if (b >= kEscape) {
        out.append(static_cast<char>(kEscape));
        out.append(static_cast<char>(b - kEscape));
    } else {
        out.append(static_cast<char>(b));
    }
}

} // namespace

QByteArray BuildPacket(uint8_t packetType, uint16_t value, const QByteArray& payload) {
    // 252 payload bytes and the three header bytes make 255, the most the 8-bit CRC count can
    // cover.
    if (payload.size() > kMaxPacketPayload)
        return {};
    QByteArray body;
    body.reserve(payload.size() + 5);
    body.append(static_cast<char>(packetType));
    body.append(static_cast<char>(value & 0xFF));
    body.append(static_cast<char>(value >> 8));
    body.append(payload);
    uint8_t crcLow = 0;
    uint8_t crcHigh = 0;
    CalcTableCrc(body, static_cast<uint8_t>(body.size()), crcLow, crcHigh);
    body.append(static_cast<char>(crcLow));
    body.append(static_cast<char>(crcHigh));

    QByteArray frame;
    // Each body byte may double when escaped, plus the two markers.
    frame.reserve(2 * body.size() + 2);
    frame.append(static_cast<char>(kRequestStart));
    for (char c : body)
        AppendEscaped(frame, static_cast<uint8_t>(c));
    frame.append(static_cast<char>(kRequestEnd));
    return frame;
}

uint8_t ParsePacket(const QByteArray& data, uint8_t startPos, uint8_t endPos, TCommsPacketRec& rec) {
    // Positions past the buffer are as invalid as a missing marker.
    if (startPos == 0 || endPos < startPos || endPos > data.size())
        return 1;
    QByteArray d;
    bool escaped = false;
    // startPos is 1-based, so data[startPos] is the first byte after the start marker; endPos - 1
    // is the end marker's 0-based index and is not decoded.
    for (int i = startPos; i < endPos - 1; ++i) {
        const auto b = static_cast<uint8_t>(data[i]);
        if (b == kEscape) {
            // Two escapes in a row have no meaning and reject the packet.
            if (escaped)
                return 1;
            escaped = true;
            continue;
        }
        // The byte after an escape gets 0xFA added back: FA 04 decodes to 0xFE.
        d.append(static_cast<char>(escaped ? static_cast<uint8_t>(b + kEscape) : b));
        escaped = false;
    }
    const auto length = static_cast<int>(d.size());
    // Type, two value bytes and two CRC bytes are the least a packet holds.
    if (length < 5)
        return 1;
    const auto byte = [&](int i) { return static_cast<uint8_t>(d[i]); };
    rec.Value = byte(1) + 256 * byte(2);
    rec.PacketType = byte(0);
    rec.Payload = d.mid(3);
    uint8_t crcLow = 0;
    uint8_t crcHigh = 0;
    CalcTableCrc(d, static_cast<uint8_t>(length - 2), crcLow, crcHigh);
    // The CRC follows the data low byte first, as BuildPacket appends it.
    return (byte(length - 2) == crcLow && byte(length - 1) == crcHigh) ? 0 : 1;
}
