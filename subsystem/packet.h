// Framed, escaped, CRC-protected packets: requests to the base card and the sub-system cards
// (FD body FE), and their replies (FE body FF).
#pragma once

#include <cstdint>

#include <QByteArray>

struct TCommsPacketRec {
    int32_t Value = 0;
    uint8_t PacketType = 0;
    QByteArray Payload; // every decoded byte after the header, the two CRC bytes included
};

constexpr uint8_t kRequestStart = 0xFD;
constexpr uint8_t kRequestEnd = 0xFE;
constexpr uint8_t kReplyStart = 0xFE;
constexpr uint8_t kReplyEnd = 0xFF;
// The CRC covers type, value and payload with an 8-bit count.
constexpr int kMaxPacketPayload = 252;

// The complete request frame, markers included. A payload over kMaxPacketPayload cannot be
// protected by the CRC and yields an empty frame rather than a wrong one.
QByteArray BuildPacket(uint8_t packetType, uint16_t value, const QByteArray& payload);

// startPos and endPos are the 1-based positions of the reply's start and end markers in data.
// Returns 0 for a valid packet, 1 for an invalid one; the record is filled once five or more
// bytes were decoded, even when the CRC then fails.
uint8_t ParsePacket(const QByteArray& data, uint8_t startPos, uint8_t endPos, TCommsPacketRec& rec);
