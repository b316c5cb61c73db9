#include "sim/CardPackets.h"

namespace {

// The parser takes 8-bit marker positions; a longer run without an end marker is noise.
constexpr int kMaxFrame = 255;

} // namespace

bool TRequestFrames::Take(uint8_t byte, TCommsPacketRec& request, bool& valid) {
    if (byte == kRequestStart) {
        frame_ = QByteArray(1, static_cast<char>(byte)); // a new start abandons a broken frame
        return false;
    }
    if (frame_.isEmpty())
        return false;
    frame_.append(static_cast<char>(byte));
    if (byte != kRequestEnd) {
        if (frame_.size() >= kMaxFrame)
            frame_.clear();
        return false;
    }
    valid = ParsePacket(frame_, 1, static_cast<uint8_t>(frame_.size()), request) == 0;
    frame_.clear();
    return true;
}

QByteArray BuildReplyPacket(uint8_t packetType, uint16_t value, const QByteArray& payload) {
    // The escaped body never holds a marker, so the request frame's two markers can simply be
    // exchanged for the reply's.
    QByteArray frame = BuildPacket(packetType, value, payload);
    if (frame.isEmpty())
        return frame;
    frame[0] = static_cast<char>(kReplyStart);
    frame[frame.size() - 1] = static_cast<char>(kReplyEnd);
    return frame;
}
