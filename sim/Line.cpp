/*
 * Models the serial link between the pty and a card in simulated time. Receive queues the
 * program's bytes with arrival times and NextByte releases them once due; Send and SendUnplug
 * queue outgoing chunks, which Transmit writes when NextDue says they have arrived, one byte at a
 * time with timing. rxFree_ and txFree_ keep bytes in each direction from overlapping, and
 * NextEvent tells the caller when something is next due.
 */
#include "sim/Line.h"

#include <algorithm>

namespace {

QString Mismatch(int programBaud) {
    return QStringLiteral("garbage: the program's side is at %1").arg(programBaud);
}

} // namespace

TLine::TLine(TPty& pty, TLineLog& log, bool timing, int baud)
    : pty_(pty), log_(log), timing_(timing), speed_(baud) {}

void TLine::SetSpeed(int baud, TSimTime at) {
    if (baud == speed_)
        return;
    speed_ = baud;
    log_.Note(at, QStringLiteral("card speed %1").arg(baud));
}

TSimClock::duration TLine::ByteTime(int baud) const {
    // Ten bit times: 10^10 ns / baud, so a byte takes about 1.04 ms at 9600 bit/s and about 87 µs
    // at 115200.
    return std::chrono::duration_cast<TSimClock::duration>(std::chrono::nanoseconds(10'000'000'000LL / baud));
}

bool TLine::Receive(TSimTime now) {
    QByteArray bytes;
    const bool open = pty_.Read(bytes);
    if (bytes.isEmpty())
        return open;
    // Set before the speed check, so bytes lost to a mismatch still count as traffic.
    hadTraffic_ = true;
    const int programBaud = pty_.ProgramBaud();
    if (programBaud != speed_) {
        log_.Bytes(now, "rx", programBaud, bytes, Mismatch(programBaud));
        return open;
    }
    log_.Bytes(now, "rx", speed_, bytes);
    for (char c : bytes) {
        TSimTime at = now;
        if (timing_) {
            // Bytes read together queue behind each other: three read at t at 9600 bit/s arrive at
            // about t+1.04, t+2.08 and t+3.13 ms.
            at = std::max(now, rxFree_) + ByteTime(speed_);
            rxFree_ = at;
        }
        in_.push_back({static_cast<uint8_t>(c), at});
    }
    return open;
}

bool TLine::NextByte(TSimTime now, uint8_t& byte, TSimTime& at) {
    if (in_.empty() || in_.front().at > now)
        return false;
    byte = in_.front().byte;
    at = in_.front().at;
    in_.pop_front();
    return true;
}

void TLine::Send(const QByteArray& bytes, TSimTime notBefore, TSimClock::duration gap) {
    // The card's speed is stored with the chunk now, so a later SetSpeed leaves replies already
    // queued at their old speed.
    if (!bytes.isEmpty())
        out_.push_back({bytes, notBefore, gap, speed_, false});
}

void TLine::SendUnplug(TSimTime notBefore) {
    out_.push_back({{}, notBefore, {}, speed_, true});
}

TSimTime TLine::NextDue(const TOutChunk& chunk) const {
    // Only a chunk's first byte waits for notBefore and the gap; later bytes follow txFree_, the
    // time the previous byte arrived.
    const TSimTime start = chunk.sent == 0 ? std::max(chunk.notBefore, txFree_ + chunk.gap) : txFree_;
    if (chunk.unplug || !timing_)
        return start;
    // A byte arrives at the program once its stop bit is through.
    return start + ByteTime(chunk.baud);
}

void TLine::Write(TOutChunk& chunk, int count, TSimTime at) {
    QByteArray bytes = chunk.bytes.mid(chunk.sent, count);
    const int programBaud = pty_.ProgramBaud();
    QString remark;
    if (programBaud != chunk.baud) {
        // A UART reading at the wrong speed sees framing errors, which the serial driver hands
        // up as NUL bytes.
        remark = Mismatch(programBaud);
        bytes.fill('\0');
    }
    const int taken = pty_.Write(bytes.constData(), static_cast<int>(bytes.size()));
    if (taken < 0) {
        out_.clear(); // the program's side is gone; nobody is listening any more
        return;
    }
    blocked_ = taken < bytes.size();
    if (taken > 0)
        log_.Bytes(at, "tx", chunk.baud, bytes.left(taken), remark);
    chunk.sent += taken;
}

void TLine::Transmit(TSimTime now) {
    while (!out_.empty() && !unplugged_) {
        TOutChunk& chunk = out_.front();
        const TSimTime due = NextDue(chunk);
        if (due > now)
            return;
        if (chunk.unplug) {
            log_.Note(now, QStringLiteral("cable pulled"));
            pty_.Close();
            unplugged_ = true;
            out_.clear();
            return;
        }
        if (timing_) {
            Write(chunk, 1, due);
            // A refused byte leaves txFree_ as it is, so it is tried again later with the same due
            // time.
            if (!blocked_)
                txFree_ = due;
        } else {
            Write(chunk, static_cast<int>(chunk.bytes.size()) - chunk.sent, now);
            txFree_ = now;
        }
        // Write empties out_ when the pty is gone, and chunk then no longer names a live element,
        // so it must not be touched.
        if (out_.empty() || blocked_)
            return;
        if (chunk.sent == chunk.bytes.size())
            out_.pop_front();
    }
}

std::optional<TSimTime> TLine::NextEvent() const {
    std::optional<TSimTime> next;
    if (!in_.empty())
        next = in_.front().at;
    // While output is blocked, only an arriving byte counts as the next event.
    if (!out_.empty() && !blocked_) {
        const TSimTime due = NextDue(out_.front());
        next = next ? std::min(*next, due) : due;
    }
    return next;
}
