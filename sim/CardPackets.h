// The packet side of a card: request frames (FD .. FE) picked out of the byte stream, and
// reply frames (FE .. FF) built with the same escaping and CRC.
#pragma once

#include "subsystem/packet.h"

#include <QByteArray>
#include <cstdint>

class TRequestFrames {
public:
    // True when byte ended a frame; valid then tells whether it parsed with a good CRC.
    bool Take(uint8_t byte, TCommsPacketRec& request, bool& valid);
    bool Collecting() const { return !frame_.isEmpty(); }

private:
    QByteArray frame_;
};

QByteArray BuildReplyPacket(uint8_t packetType, uint16_t value, const QByteArray& payload);
