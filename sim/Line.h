// The serial line between the program and the card: the card's UART speed, the time each
// byte spends on the wire (10 bit times: start, 8 data, stop) in both directions, and what
// a UART makes of bytes sent at another speed. (A pty carries no parity or data-bit settings;
// the kernel refuses them, so the speed is the one setting that can differ.)
#pragma once

#include "sim/LineLog.h"
#include "sim/Pty.h"
#include "sim/SimDevice.h"

#include <QByteArray>
#include <deque>
#include <optional>

class TLine {
public:
    // Without timing, bytes reach the card as soon as they are read and replies leave at once.
    TLine(TPty& pty, TLineLog& log, bool timing, int baud);

    int Speed() const { return speed_; }
    void SetSpeed(int baud, TSimTime at);

    // Takes what the program has written. Bytes at another speed than the card's are logged
    // and lost, as a UART drops characters with framing errors. The speed is the one the
    // program has set when they are read here. False once the program has closed its side.
    bool Receive(TSimTime now);
    // The next byte that has completely arrived by now, and when it did.
    bool NextByte(TSimTime now, uint8_t& byte, TSimTime& at);

    // Queues bytes to leave no earlier than notBefore, and no earlier than gap after
    // everything queued before them has left.
    void Send(const QByteArray& bytes, TSimTime notBefore, TSimClock::duration gap = {});
    // Queues the pulling of the cable, after everything queued before it.
    void SendUnplug(TSimTime notBefore);
    // Writes what is due by now.
    void Transmit(TSimTime now);

    // The earliest time at which a byte arrives or one is due to leave.
    std::optional<TSimTime> NextEvent() const;
    bool OutputBlocked() const { return blocked_; }
    bool Unplugged() const { return unplugged_; }
    // True once the program has sent anything at all.
    bool HadTraffic() const { return hadTraffic_; }

private:
    struct TInByte {
        uint8_t byte;
        TSimTime at;
    };
    struct TOutChunk {
        QByteArray bytes;
        TSimTime notBefore;
        TSimClock::duration gap;
        int baud;
        bool unplug;
        int sent = 0;
    };

    TSimClock::duration ByteTime(int baud) const;
    TSimTime NextDue(const TOutChunk& chunk) const;
    void Write(TOutChunk& chunk, int count, TSimTime at);

    TPty& pty_;
    TLineLog& log_;
    bool timing_;
    int speed_;
    std::deque<TInByte> in_;
    std::deque<TOutChunk> out_;
    TSimTime rxFree_{};
    TSimTime txFree_{};
    bool blocked_ = false;
    bool unplugged_ = false;
    bool hadTraffic_ = false;
};
