// Stand-ins for the hardware side of the port object: a port kind whose traffic the test
// makes up, and an adapter library with scripted devices and statuses.
#pragma once

#include "comms/PortBackend.h"
#include "comms/PortListener.h"
#include "comms/SerialUsbComms.h"
#include "comms/UsbDeviceLayer.h"

#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// Takes the port object's events: recorded, or the data events handed to onAvail instead.
struct TPortEvents : TPortListener {
    // The counts from each data event, in arrival order; it stays empty while onAvail is set,
    // since those events go there instead.
    std::vector<uint16_t> avail;
    int outFree = 0;
    QStringList lost;
    std::function<void(uint16_t)> onAvail;

    void PortTriggerAvail(uint16_t count) override {
        if (onAvail)
            onAvail(count);
        else
            avail.push_back(count);
    }
    void PortTriggerOutbuffFree() override { ++outFree; }
    void PortLinkLost(const QString& reason) override { lost << reason; }
};

// A port that records what it is told; the test injects input and failures.
class TFakePort : public TPortBackend {
public:
    bool open = false;
    // When set, an open throws TPortError and leaves open, opens and the session untouched; a
    // close still works.
    bool failOpen = false;
    int opens = 0;
    int closes = 0;
    int armings = 0;
    int comNumber = -1;
    QString devicePath;
    QByteArray sent;
    QStringList adapters; // what ListUsbAdapters reports
    int listCalls = 0;
    int32_t usbLocation = -1;

    // Asking for the state the port is already in returns first, so it neither throws, counts nor
    // starts a new session; each real change counts one open or close and calls NewSession.
    void SetOpen(bool o) override {
        if (o == open)
            return;
        if (o && failOpen)
            throw TPortError("cannot open");
        open = o;
        // The conditional picks which counter is incremented.
        ++(o ? opens : closes);
        NewSession();
    }
    bool IsOpen() const override { return open; }
    void SetBaud(int32_t baud) override { baud_ = baud; }
    // The whole buffer is reported free, however much was sent.
    uint16_t OutBuffFree() const override { return kOutSize; }
    // Bytes written while closed are dropped, not recorded.
    void PutString(const QByteArray& bytes) override {
        if (open)
            sent += bytes;
    }
    // While open, each arming posts one output-empty event at once, as if the line drained
    // immediately; while closed it is neither counted nor answered.
    void ArmOutputEmpty() override {
        if (!open)
            return;
        ++armings;
        PostOutputEmpty(1);
    }
    void SetComNumber(uint16_t n) override { comNumber = n; }
    void SetDevicePath(const QString& path) override { devicePath = path; }
    // The vendor and product ids are ignored, and the list is appended to, not cleared.
    void ListUsbAdapters(uint16_t, uint16_t, QStringList& list) override {
        ++listCalls;
        list += adapters;
    }
    void SetUsbDeviceLocation(int32_t location) override { usbLocation = location; }

    // Neither of these checks open here; they go straight to the base class's Received and
    // FailLink.
    void Inject(const QByteArray& bytes) { Received(bytes); }
    void Lose(const QString& reason) { FailLink(reason); }

protected:
    void FlushDriverInput() override {}
};

// The serial side of the fake adapters, shared by the test and the port's worker thread.
struct TFakeLine {
    // Guards every field below; the accessors copy under it, so the test never reads a buffer the
    // worker thread is changing.
    std::mutex mutex;
    std::condition_variable arrived;
    QByteArray toHost;        // what the target sends, not yet read by the port
    QByteArray fromHost;      // what the port wrote
    QStringList log;          // configuration calls and speed changes, in order
    bool transmitterEmpty = true;
    // Read still hands over what is in toHost before returning this status; Write keeps nothing
    // once it is set.
    int failure = usOk;       // once set, reads, writes and polls fail with it (an unplug)
    // Counts every Read, including those that waited and got nothing.
    int reads = 0;

    // Notifying wakes a Read waiting on arrived at once instead of after its 2 ms.
    void Send(const QByteArray& bytes) {
        std::lock_guard lock(mutex);
        toHost += bytes;
        arrived.notify_all();
    }
    QByteArray Unread() {
        std::lock_guard lock(mutex);
        return toHost;
    }
    QByteArray FromHost() {
        std::lock_guard lock(mutex);
        return fromHost;
    }
    QStringList Log() {
        std::lock_guard lock(mutex);
        return log;
    }
    void SetTransmitterEmpty(bool empty) {
        std::lock_guard lock(mutex);
        transmitterEmpty = empty;
    }
    void Fail(int status) {
        std::lock_guard lock(mutex);
        failure = status;
    }
    int Reads() {
        std::lock_guard lock(mutex);
        return reads;
    }
};

// Each status, when not usOk, is what the matching layer or device call returns in place of its
// result.
struct TFakeAdapter {
    uint32_t location = 0;
    QString description;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    int locationStatus = usOk;
    int openStatus = usOk;
    int eepromStatus = usOk;
    int closeStatus = usOk;
    int descriptionStatus = usOk;
};

class TFakeUsbDevice : public TUsbDevice {
public:
    // The adapter is copied, so later changes to the layer's list do not reach an opened device;
    // the line is shared with the layer.
    TFakeUsbDevice(const TFakeAdapter& adapter, std::shared_ptr<TFakeLine> line) : adapter_(adapter), line_(line) {}

    // On failure the ids are left as the caller had them.
    int ReadEepromIds(uint16_t& vendorId, uint16_t& productId) override {
        if (adapter_.eepromStatus != usOk)
            return adapter_.eepromStatus;
        vendorId = adapter_.vendorId;
        productId = adapter_.productId;
        return usOk;
    }
    // The close is logged even when closeStatus reports a failure.
    int Close() override {
        Log("close");
        return adapter_.closeStatus;
    }
    // Each setting call succeeds and leaves one log line; SetBaudRate(115200) logs "baud 115200".
    int SetBaudRate(int32_t baud) override { return Log(QStringLiteral("baud %1").arg(baud)); }
    int SetLine8N1() override { return Log("8N1"); }
    int SetNoFlowControl() override { return Log("no flow control"); }
    int SetDtrRts(bool dtr, bool rts) override { return Log(QStringLiteral("dtr %1 rts %2").arg(dtr).arg(rts)); }
    int SetLatencyTimer(uint8_t ms) override { return Log(QStringLiteral("latency %1").arg(ms)); }
    // Drops the target's unread bytes and logs under the same lock, so no Send can slip in
    // between.
    int PurgeReceive() override {
        std::lock_guard lock(line_->mutex);
        line_->toHost.clear();
        line_->log << "purge rx";
        return usOk;
    }
    int PurgeTransmit() override { return Log("purge tx"); }
    // With nothing pending it waits at most 2 ms, so a polling worker neither spins nor stalls; a
    // wake with nothing new just returns nothing.
    int Read(QByteArray& into) override {
        std::unique_lock lock(line_->mutex);
        ++line_->reads;
        if (line_->toHost.isEmpty())
            line_->arrived.wait_for(lock, std::chrono::milliseconds(2));
        into += line_->toHost;
        line_->toHost.clear();
        return line_->failure;
    }
    int Write(const QByteArray& bytes) override {
        std::lock_guard lock(line_->mutex);
        if (line_->failure == usOk)
            line_->fromHost += bytes;
        return line_->failure;
    }
    // The flag is filled in even when the status reports a failure.
    int TransmitterEmpty(bool& empty) override {
        std::lock_guard lock(line_->mutex);
        empty = line_->transmitterEmpty;
        return line_->failure;
    }

private:
    // Always usOk, so every setting call that uses it reports success.
    int Log(const QString& what) {
        std::lock_guard lock(line_->mutex);
        line_->log << what;
        return usOk;
    }

    TFakeAdapter adapter_;
    std::shared_ptr<TFakeLine> line_;
};

// Every call, failing or not, is counted in calls, and each device it opens shares the one line.
class TFakeUsbLayer : public TUsbDeviceLayer {
public:
    std::vector<TFakeAdapter> adapters;
    int countStatus = usOk;
    int calls = 0;
    std::shared_ptr<TFakeLine> line = std::make_shared<TFakeLine>();

    int DeviceCount(uint32_t& count) override {
        ++calls;
        if (countStatus != usOk)
            return countStatus;
        count = static_cast<uint32_t>(adapters.size());
        return usOk;
    }
    // An index past the end fails with usDeviceNotFound before the adapter's own status is looked
    // at.
    int DeviceLocation(uint32_t index, uint32_t& location) override {
        ++calls;
        if (index >= adapters.size())
            return usDeviceNotFound;
        if (adapters[index].locationStatus != usOk)
            return adapters[index].locationStatus;
        location = adapters[index].location;
        return usOk;
    }
    int DeviceDescription(uint32_t index, QString& description) override {
        ++calls;
        if (index >= adapters.size())
            return usDeviceNotFound;
        if (adapters[index].descriptionStatus != usOk)
            return adapters[index].descriptionStatus;
        description = adapters[index].description;
        return usOk;
    }
    // The first adapter with the location is used, so a later duplicate is never opened; a failing
    // openStatus leaves device untouched.
    int OpenByLocation(uint32_t location, std::unique_ptr<TUsbDevice>& device) override {
        ++calls;
        for (const TFakeAdapter& a : adapters)
            if (a.location == location) {
                if (a.openStatus != usOk)
                    return a.openStatus;
                device = std::make_unique<TFakeUsbDevice>(a, line);
                return usOk;
            }
        return usDeviceNotFound;
    }
};
