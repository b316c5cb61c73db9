// Packet replies as they come off the line: arbitrary bytes searched for their markers the way
// both receivers do, arbitrary marker positions, and every frame that BuildPacket makes read
// back as a reply with its fields intact.
#include "subsystem/packet.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // As a receive buffer: the first start and end markers, 1-based, within a byte's reach.
    const qsizetype start = bytes.indexOf(static_cast<char>(kReplyStart)) + 1;
    const qsizetype end = bytes.indexOf(static_cast<char>(kReplyEnd)) + 1;
    TCommsPacketRec rec;
    if (start <= 0xFF && end <= 0xFF &&
        ParsePacket(bytes, static_cast<uint8_t>(start), static_cast<uint8_t>(end), rec) == 0) {
        FUZZ_CHECK(start > 0 && end > start);
        FUZZ_CHECK(rec.Payload.size() >= 2);
    }
    // Any positions at all, also past the end of the buffer.
    TCommsPacketRec any;
    ParsePacket(bytes.mid(2), data[0], data[1], any);

    // A request frame read back as a reply: the same type, value and payload, CRC included.
    const uint8_t type = data[0];
    const uint16_t value = static_cast<uint16_t>(data[1] | data[2] << 8);
    const QByteArray payload = bytes.mid(3, kMaxPacketPayload);
    QByteArray frame = BuildPacket(type, value, payload);
    FUZZ_CHECK(frame.size() >= 7 && frame.front() == static_cast<char>(kRequestStart) &&
               frame.back() == static_cast<char>(kRequestEnd));
    FUZZ_CHECK(frame.count(static_cast<char>(kRequestStart)) == 1 &&
               frame.count(static_cast<char>(kReplyEnd)) == 0);
    frame.front() = static_cast<char>(kReplyStart);
    frame.back() = static_cast<char>(kReplyEnd);
    if (frame.size() <= 0xFF) {
        TCommsPacketRec back;
        FUZZ_CHECK(ParsePacket(frame, 1, static_cast<uint8_t>(frame.size()), back) == 0);
        FUZZ_CHECK(back.PacketType == type && back.Value == value);
        FUZZ_CHECK(back.Payload.size() == payload.size() + 2 && back.Payload.startsWith(payload));
    }
    return 0;
}
