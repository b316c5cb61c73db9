/*
 * Holds the receive buffer shared by both port kinds and posts their events to the main thread.
 * Received appends incoming bytes and schedules a queued TriggerAvail, and GetChar consumes those
 * bytes from readPos_. Each posted event records the session current at posting, so NewSession's
 * increment makes events from an earlier open or close do nothing.
 */
#include "comms/PortBackend.h"

#include <algorithm>

TPortBackend::TPortBackend(QObject* parent) : QObject(parent) {}

void TPortBackend::FlushInBuffer() {
    if (IsOpen())
        FlushDriverInput();
    received_.clear();
    readPos_ = 0;
    unreported_ = 0;
}

uint8_t TPortBackend::GetChar() {
    if (readPos_ >= received_.size())
        return 0;
    const auto b = static_cast<uint8_t>(received_[readPos_++]);
    if (readPos_ == received_.size()) {
        received_.clear();
        readPos_ = 0;
    }
    return b;
}

void TPortBackend::NewSession() {
    ++session_;
    received_.clear();
    readPos_ = 0;
    unreported_ = 0;
}

void TPortBackend::Received(const QByteArray& bytes) {
    // The read prefix is compacted first so its space counts as room: with 8000 unread bytes and
    // 500 arriving, 192 are kept and 308 lost.
    received_.remove(0, readPos_);
    readPos_ = 0;
    const qsizetype room = kReceiveBufferSize - received_.size();
    const qsizetype taken = std::min(room, bytes.size());
    if (taken <= 0)
        return;
    received_.append(bytes.constData(), taken);
    unreported_ += taken;
    ScheduleReport();
}

// One report outstanding at a time: bytes arriving before it is delivered are folded into
// it; bytes arriving while the handler runs get a report of their own afterwards.
void TPortBackend::ScheduleReport() {
    if (reportPosted_ || unreported_ == 0)
        return;
    reportPosted_ = true;
    const uint64_t session = session_;
    QMetaObject::invokeMethod(
        this,
        [this, session] {
            reportPosted_ = false;
            // A report from an old session emits nothing but reschedules, so bytes of the current
            // session still get reported.
            if (session != session_) {
                ScheduleReport();
                return;
            }
            // Capped to fit the signal's uint16_t, with the rest reported next time. After
            // FlushInBuffer unreported_ is 0, so a report already posted emits nothing.
            const auto count = static_cast<uint16_t>(std::min<qsizetype>(unreported_, 0xFFFF));
            unreported_ -= count;
            if (count > 0)
                emit TriggerAvail(count);
            ScheduleReport();
        },
        Qt::QueuedConnection);
}

void TPortBackend::PostOutputEmpty(int times) {
    const uint64_t session = session_;
    QMetaObject::invokeMethod(
        this,
        [this, session, times] {
            for (int i = 0; i < times && session == session_; ++i)
                emit TriggerOutbuffFree();
        },
        Qt::QueuedConnection);
}

void TPortBackend::FailLink(const QString& reason) {
    if (!IsOpen())
        return;
    // Closing first makes IsOpen false, so a second failure returns early and LinkLost is posted
    // once.
    SetOpen(false);
    QMetaObject::invokeMethod(this, [this, reason] { emit LinkLost(reason); }, Qt::QueuedConnection);
}

int64_t TPortBackend::LineTimeNs(qsizetype count, int32_t baud) {
    if (baud <= 0 || count <= 0)
        return 0;
    // For example, 1024 bytes at 38400 bit/s give 1024 * 10 * 1e9 / 38400 = 266,666,666 ns.
    return static_cast<int64_t>(count) * 10 * 1'000'000'000LL / baud;
}
