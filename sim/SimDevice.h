// What every simulated card is to the session: it is fed the bytes that reached it and hands
// its replies to a sink, which applies faults and puts them on the line.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>

using TSimClock = std::chrono::steady_clock;
using TSimTime = TSimClock::time_point;
using std::chrono::milliseconds;

// Bytes written as numbers, for replies and frames.
inline QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

class TReplySink {
public:
    virtual ~TReplySink() = default;
    // One reply of a named kind ("status", "block", ...), sent no earlier than delay from now;
    // replies leave in the order they were given.
    virtual void Reply(const char* kind, const QByteArray& bytes, milliseconds delay = milliseconds(0)) = 0;
    // The card's UART speed from now on; replies already given keep the speed they were given at.
    virtual void SetSpeed(int baud) = 0;
    // A remark for the line log (a speed change, an erase starting, a refused request).
    virtual void Note(const QString& text) = 0;
};

class TSimDevice {
public:
    virtual ~TSimDevice() = default;
    // One byte, complete on the card's side of the line at the time given.
    virtual void OnByte(uint8_t byte, TSimTime at) = 0;
    // Called at (or after) the time NextWakeup asked for.
    virtual void OnTime(TSimTime) {}
    virtual std::optional<TSimTime> NextWakeup() const { return std::nullopt; }
};
