// The kit's USB adapter as a serial port. One worker thread owns the opened device while the
// port is open: it writes what the main thread queued, reads continuously and hands the bytes
// to the main thread, and polls the adapter's transmitter for the output-empty event, which
// never fires before the line time of the bytes written has passed.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "comms/PortBackend.h"
#include "comms/UsbAdapterSearch.h"

class TOperatorQuestions;
class TUsbDevice;
class TUsbDeviceLayer;

class TUsbPortBackend : public TPortBackend {
    Q_OBJECT
public:
    // Neither is owned; ui shows the error boxes of the adapter search.
    TUsbPortBackend(TUsbDeviceLayer& layer, TOperatorQuestions& ui, QObject* parent = nullptr);
    ~TUsbPortBackend() override;

    void SetOpen(bool open) override;
    bool IsOpen() const override { return open_; }
    void SetBaud(int32_t baud) override;
    uint16_t OutBuffFree() const override;
    void PutString(const QByteArray& bytes) override;
    void ArmOutputEmpty() override;
    void ListUsbAdapters(uint16_t vendorId, uint16_t productId, QStringList& list) override;
    // On an open port: closes it, takes the new location and opens it again.
    void SetUsbDeviceLocation(int32_t location) override;
    int32_t UsbDeviceLocation() const { return location_; }

protected:
    void FlushDriverInput() override;

private:
    struct TCommand {
        enum { cmWrite, cmBaud, cmPurge } kind;
        QByteArray bytes;
        int32_t baud = 0;
        uint64_t epoch = 0; // of a purge: input read after it belongs to this epoch
    };
    using TClock = std::chrono::steady_clock;

    void Run(std::unique_ptr<TUsbDevice> device, int32_t baud, uint64_t session, uint64_t epoch);
    // Worker side: one pass over the queued commands; false when the device failed.
    bool RunCommands(TUsbDevice& device, int32_t& baud, uint64_t& epoch, TClock::time_point& lineFreeAt,
                     QString& failure);
    void PostFromWorker(uint64_t session, std::function<void()> onMain);

    TUsbDeviceLayer& layer_;
    TOperatorQuestions& ui_;
    TUsbSearchState search_;
    int32_t location_ = -1; // -1 until an adapter is found
    bool open_ = false;
    uint64_t inputEpoch_ = 0; // main thread: bumped by each input flush

    std::thread worker_;
    mutable std::mutex mutex_; // guards what follows
    std::deque<TCommand> commands_;
    int queued_ = 0; // bytes queued and not yet handed to the adapter
    int armed_ = 0;
    bool stop_ = false;
};
