/*
 * Answers packet-framed requests addressed to a sub-system card. Each byte goes to the frame
 * assembler, and a complete, valid frame reaches Request. Request checks the type, the address and
 * the DIL switch, then reads from the flash (detect), stages bytes in the store (block), or
 * commits the store after a CRC check (flash). Replies go back through the sink under the kinds
 * detect, block and flash, and the last two wait for the configured busy times.
 */
#include "image/ProgramImage.h"
#include "sim/SubSystemCard.h"

#include <algorithm>

namespace {

constexpr uint8_t kRequestType = 0x78;
constexpr uint8_t kReplyType = 0x79;
constexpr uint8_t kDetect = 0x07;
constexpr uint8_t kBlock = 0x02;
constexpr uint8_t kFlash = 0x03;
constexpr uint8_t kCardAddressHigh = 0x09; // the high byte of every sub-system card's address
constexpr int kMaxRead = 64;
constexpr int kCrcBytes = 2;

// Builds a little-endian 32-bit value from the four bytes starting at at; the caller must already
// have checked that at + 3 lies inside d.
uint32_t Le32(const QByteArray& d, int at) {
    return static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24;
}

int Le16(const QByteArray& d, int at) {
    return static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8;
}

// A three-byte status: the request code, then 1 or 0 for success, then a zero byte.
QByteArray Status(uint8_t code, bool ok) {
    return Bytes({code, ok ? 0x01 : 0x00, 0x00});
}

} // namespace

TPacketCard::TPacketCard(TSimFlash& flash, TSubSystemStore& store, TReplySink& sink,
                         const TSubSystemSettings& settings)
    : flash_(flash), store_(store), sink_(sink), settings_(settings) {}

void TPacketCard::OnByte(uint8_t byte, TSimTime) {
    TCommsPacketRec request;
    bool valid = false;
    // Take returns false until a frame is complete; valid then says whether its framing and CRC
    // checked out.
    if (!frames_.Take(byte, request, valid))
        return;
    if (!valid)
        sink_.Note(QStringLiteral("request frame refused (bad frame or CRC)"));
    else
        Request(request);
}

void TPacketCard::Request(const TCommsPacketRec& request) {
    const QByteArray& d = request.Payload; // the CRC's two bytes at its end
    const auto value = static_cast<uint16_t>(request.Value);
    // The high byte of Value must be 0x09, and the payload must hold at least three bytes ahead of
    // its two CRC bytes.
    if (request.PacketType != kRequestType || (value >> 8) != kCardAddressHigh || d.size() < 3 + kCrcBytes) {
        sink_.Note(QStringLiteral("request not for a sub-system card: ignored"));
        return;
    }
    // With the DIL byte set, only the card whose switch matches the address answers.
    if (d[1] != 0 && (value & 0xFF) != settings_.dilSwitch) {
        sink_.Note(QStringLiteral("request for DIL switch %1: ignored").arg(value & 0xFF));
        return;
    }
    // size counts the payload without its CRC: the code, the DIL byte, one more byte, then the
    // fields read from offset 3.
    const auto code = static_cast<uint8_t>(d[0]);
    const int size = static_cast<int>(d.size()) - kCrcBytes;
    if (code == kDetect && size >= 9) {
        // The address wraps within the 1 MiB image, and the length is capped at 64 bytes and at
        // the image end: address 0xFFFF0 with 100 requested gives min(100, 64, 16) = 16 bytes.
        const auto address = static_cast<int>(Le32(d, 3) & (kImageSize - 1));
        const int length = std::min({Le16(d, 7), kMaxRead, kImageSize - address});
        // The reply echoes the four address bytes after the status and then appends the flash
        // bytes.
        QByteArray payload = Status(kDetect, true) + d.mid(3, 4);
        payload.append(reinterpret_cast<const char*>(flash_.data() + address), length);
        sink_.Reply("detect", BuildReplyPacket(kReplyType, value, payload));
    } else if (code == kBlock && size >= 9 && size >= 9 + Le16(d, 7)) {
        const uint32_t offset = Le32(d, 3);
        const int count = Le16(d, 7);
        bool ok = offset < static_cast<uint32_t>(TSubSystemStore::kAreaSize);
        for (int i = 0; ok && i < count; ++i)
            store_.Write(static_cast<int>(offset) + i, static_cast<uint8_t>(d[9 + i]));
        if (!ok)
            sink_.Note(QStringLiteral("block at offset %1 lies outside the program area").arg(offset));
        // The reply is sent in both cases, with status 0 when the offset was out of range, and it
        // waits blockMs.
        sink_.Reply("block", BuildReplyPacket(kReplyType, value, Status(kBlock, ok) + d.mid(3, 4)),
                    milliseconds(settings_.blockMs));
    } else if (code == kFlash && size >= 10) {
        // The byte count comes from payload bytes 4 to 7, and the image CRC from bytes 8 and 9
        // with the high byte first.
        const uint32_t count = Le32(d, 4);
        const auto crc = static_cast<uint16_t>(static_cast<uint8_t>(d[8]) << 8 | static_cast<uint8_t>(d[9]));
        // The staged bytes are committed only if the count fits the area and the store's CRC over
        // that many bytes matches.
        const bool ok = count <= static_cast<uint32_t>(TSubSystemStore::kAreaSize) &&
                        store_.Crc(static_cast<int>(count)) == crc;
        if (ok)
            store_.Commit();
        else
            sink_.Note(QStringLiteral("flash refused: count or image CRC does not match what was received"));
        // A refused flash is answered at once; a committed one is answered after flashMs.
        sink_.Reply("flash", BuildReplyPacket(kReplyType, value, Status(kFlash, ok)),
                    milliseconds(ok ? settings_.flashMs : 0));
    } else {
        // The code prints as two hex digits, so 0x05 appears as 05.
        sink_.Note(QStringLiteral("sub-system request %1 ignored").arg(code, 2, 16, QLatin1Char('0')));
    }
}
