/*
 * Drives the adapter through a worker thread, which is the only code that touches the opened
 * device. The main thread queues writes, speed changes and input purges as commands under mutex_,
 * and the worker runs them in order between reads. Results come back to the main thread as queued
 * calls tagged with the session of the open that started the worker. SetOpen(true) configures the
 * device before the worker starts, and SetOpen(false) stops and joins the worker before the queue
 * and counters are reset.
 */
#include "comms/UsbPortBackend.h"

#include <algorithm>

#include "comms/SerialUsbComms.h"
#include "comms/UsbDeviceLayer.h"

namespace {

constexpr uint8_t kLatencyMs = 1; // the adapter's default 16 ms would hold back every short reply

} // namespace

TUsbPortBackend::TUsbPortBackend(TUsbDeviceLayer& layer, TOperatorQuestions& ui, QObject* parent)
    : TPortBackend(parent), layer_(layer), ui_(ui) {}

TUsbPortBackend::~TUsbPortBackend() {
    SetOpen(false);
}

void TUsbPortBackend::ListUsbAdapters(uint16_t vendorId, uint16_t productId, QStringList& list) {
    ::ListUsbAdapters(layer_, ui_, search_, vendorId, productId, list);
}

void TUsbPortBackend::SetUsbDeviceLocation(int32_t location) {
    if (!open_) {
        location_ = location;
        return;
    }
    // Armed output-empty events survive the reopen. Closing clears armed_, so the count is kept
    // here and put back after a successful open.
    int armed = 0;
    {
        std::lock_guard lock(mutex_);
        armed = armed_;
    }
    SetOpen(false);
    location_ = location;
    try {
        SetOpen(true);
    } catch (const TPortError& e) {
        const QString reason = QString::fromStdString(e.what());
        // Queued, so the loss is reported from the event loop rather than inside the caller's
        // stack.
        QMetaObject::invokeMethod(this, [this, reason] { emit LinkLost(reason); }, Qt::QueuedConnection);
        return;
    }
    std::lock_guard lock(mutex_);
    armed_ = armed;
}

void TUsbPortBackend::SetOpen(bool open) {
    if (open == open_)
        return;
    if (!open) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        // The worker is joined before the queue is cleared, so it cannot touch commands_ or
        // queued_ after the reset.
        if (worker_.joinable())
            worker_.join();
        std::lock_guard lock(mutex_);
        commands_.clear();
        queued_ = 0;
        armed_ = 0;
        open_ = false;
        NewSession();
        return;
    }
    if (location_ < 0)
        throw TPortError("no kit USB adapter has been found");
    std::unique_ptr<TUsbDevice> device;
    int status = layer_.OpenByLocation(static_cast<uint32_t>(location_), device);
    const char* step = "open";
    // Records only the first failing step; later settings are still called but no longer change
    // status or step. For example, SetLine8N1 failing with status 4 at location 3 gives "USB
    // adapter at location 3: cannot set 8N1 - General IO error...".
    const auto configure = [&](const char* what, int result) {
        if (status == usOk && result != usOk) {
            status = result;
            step = what;
        }
    };
    if (status == usOk) {
        configure("set the speed", device->SetBaudRate(baud_));
        configure("set 8N1", device->SetLine8N1());
        configure("switch off flow control", device->SetNoFlowControl());
        configure("clear DTR and RTS", device->SetDtrRts(false, false));
        configure("set the latency timer", device->SetLatencyTimer(kLatencyMs));
        configure("purge the receive buffer", device->PurgeReceive());
        configure("purge the transmit buffer", device->PurgeTransmit());
    }
    if (status != usOk) {
        if (device)
            device->Close();
        throw TPortError(UsbErrorText(QStringLiteral("USB adapter at location %1: cannot %2").arg(location_).arg(step), status)
                             .toStdString());
    }
    // The worker receives this session and the current input epoch, and the main thread checks its
    // posts against them.
    NewSession();
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
    }
    open_ = true;
    worker_ = std::thread(&TUsbPortBackend::Run, this, std::move(device), baud_, Session(), inputEpoch_);
}

void TUsbPortBackend::SetBaud(int32_t baud) {
    baud_ = baud;
    if (!open_)
        return;
    std::lock_guard lock(mutex_);
    // The command joins the queue behind waiting writes, so those still go out at the old speed.
    // baud_ keeps the speed for the next open.
    commands_.push_back({TCommand::cmBaud, {}, baud, 0});
}

uint16_t TUsbPortBackend::OutBuffFree() const {
    if (!open_)
        return kOutSize;
    std::lock_guard lock(mutex_);
    // queued_ counts bytes accepted by PutString that have not yet been handed to the device, so
    // free space comes back as the worker writes.
    return static_cast<uint16_t>(kOutSize - queued_);
}

void TUsbPortBackend::PutString(const QByteArray& bytes) {
    if (!open_ || bytes.isEmpty())
        return;
    const uint16_t free = OutBuffFree();
    // A block is never split. One that does not fit is refused whole, and the link is failed.
    if (bytes.size() > free) {
        FailLink(QStringLiteral("USB adapter: a block of %1 bytes does not fit the output buffer (%2 bytes free)")
                     .arg(bytes.size())
                     .arg(free));
        return;
    }
    std::lock_guard lock(mutex_);
    commands_.push_back({TCommand::cmWrite, bytes, 0, 0});
    queued_ += static_cast<int>(bytes.size());
}

void TUsbPortBackend::ArmOutputEmpty() {
    if (!open_)
        return;
    std::lock_guard lock(mutex_);
    // Each call adds one. The worker takes the whole count at once when the line goes quiet.
    ++armed_;
}

// Input the worker read before the purge may already be on its way to the main thread; the
// epoch tells it apart from what arrives afterwards.
void TUsbPortBackend::FlushDriverInput() {
    ++inputEpoch_;
    std::lock_guard lock(mutex_);
    commands_.push_back({TCommand::cmPurge, {}, 0, inputEpoch_});
}

void TUsbPortBackend::PostFromWorker(uint64_t session, std::function<void()> onMain) {
    QMetaObject::invokeMethod(
        this,
        [this, session, onMain = std::move(onMain)] {
            // Work posted by a worker from an earlier session is dropped here.
            if (session == Session())
                onMain();
        },
        Qt::QueuedConnection);
}

bool TUsbPortBackend::RunCommands(TUsbDevice& device, int32_t& baud, uint64_t& epoch, TClock::time_point& lineFreeAt,
                                  QString& failure) {
    for (;;) {
        TCommand command;
        {
            std::lock_guard lock(mutex_);
            // Each command is taken under the lock and run without it, so the main thread can
            // queue more in the meantime. A stop leaves the rest in the queue for SetOpen to
            // clear.
            if (commands_.empty() || stop_)
                return true;
            command = std::move(commands_.front());
            commands_.pop_front();
        }
        switch (command.kind) {
        case TCommand::cmWrite: {
            const int status = device.Write(command.bytes);
            const TClock::time_point now = TClock::now();
            // The line stays busy from the later of now and the end of the previous block, so
            // back-to-back writes add up their line times.
            lineFreeAt = std::max(now, lineFreeAt) + std::chrono::nanoseconds(LineTimeNs(command.bytes.size(), baud));
            {
                std::lock_guard lock(mutex_);
                // Subtracted even when the write failed, since the block has already left the
                // queue.
                queued_ -= static_cast<int>(command.bytes.size());
            }
            if (status != usOk) {
                failure = UsbErrorText(QStringLiteral("USB adapter: write failed"), status);
                return false;
            }
            break;
        }
        case TCommand::cmBaud:
            baud = command.baud;
            if (const int status = device.SetBaudRate(baud); status != usOk) {
                failure = UsbErrorText(QStringLiteral("USB adapter: cannot set %1 bit/s").arg(baud), status);
                return false;
            }
            break;
        case TCommand::cmPurge:
            epoch = command.epoch;
            if (const int status = device.PurgeReceive(); status != usOk) {
                failure = UsbErrorText(QStringLiteral("USB adapter: purge failed"), status);
                return false;
            }
            break;
        }
    }
}

void TUsbPortBackend::Run(std::unique_ptr<TUsbDevice> device, int32_t baud, uint64_t session, uint64_t epoch) {
    TClock::time_point lineFreeAt = TClock::now();
    QString failure;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                break;
        }
        if (!RunCommands(*device, baud, epoch, lineFreeAt, failure))
            break;

        QByteArray input;
        if (const int status = device->Read(input); status != usOk) {
            failure = UsbErrorText(QStringLiteral("USB adapter: read failed"), status);
            break;
        }
        if (!input.isEmpty())
            PostFromWorker(session, [this, input, epoch] {
                if (epoch == inputEpoch_)
                    Received(input);
            });

        bool wanted = false;
        {
            std::lock_guard lock(mutex_);
            wanted = armed_ > 0 && queued_ == 0;
        }
        // The transmitter is polled only when an event is armed, nothing is queued and the
        // computed line time has passed.
        if (!wanted || TClock::now() < lineFreeAt)
            continue;
        bool empty = false;
        if (const int status = device->TransmitterEmpty(empty); status != usOk) {
            failure = UsbErrorText(QStringLiteral("USB adapter: status poll failed"), status);
            break;
        }
        if (!empty)
            continue;
        int times = 0;
        {
            std::lock_guard lock(mutex_);
            // A write queued since the check above keeps the armed count for a later pass.
            if (queued_ == 0)
                std::swap(times, armed_);
        }
        if (times > 0)
            PostFromWorker(session, [this, times] { PostOutputEmpty(times); });
    }
    // The worker owns the device, so it closes it here, after a stop and after a failure alike.
    device->Close();
    if (!failure.isEmpty())
        PostFromWorker(session, [this, failure] { FailLink(failure); });
}
