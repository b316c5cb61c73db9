// What the port object tells the one engine that drives it, always on the main thread.
#pragma once

#include <QString>
#include <cstdint>

class TPortListener {
public:
    virtual ~TPortListener() = default;
    // count: the bytes that arrived since the previous report; read exactly that many.
    virtual void PortTriggerAvail(uint16_t count) = 0;
    // An armed output-empty trigger fired: every queued byte has left the port.
    virtual void PortTriggerOutbuffFree() = 0;
    // The open port failed outside opening (adapter unplugged, pty closed); it is closed
    // already, and reason says what happened.
    virtual void PortLinkLost(const QString& reason) = 0;
};
