// The engine that flashes a sub-system card with an image of the sub-system layout. A session
// finds out which of two wire protocols the card speaks (the packet protocol first, then the
// fixed-frame protocol), sends the image block by block and has the card flash it. It is
// driven event by event: its host forwards the port's data and the response timer's expiry.
#pragma once

#include "subsystem/FixedFrame.h"
#include "subsystem/SubSystemSession.h"
#include "subsystem/packet.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <vector>

class ProgramImage;
class TOperationObserver;
class TSerialUsbComms;

enum TSubSystemState : uint8_t {
    ssIdle = 0,
    ssDetectPacket = 1,
    ssDetectFixed = 2,
    ssSendPassword = 4,
    ssSendFirmware = 5,
    ssFlashFirmware = 6,
};

// " (reply XX XX ...)": the start of a reply, for a failure message.
QString ShownReply(const QByteArray& bytes);

class TVestrin : public QObject, public TSubSystemSession {
    Q_OBJECT
public:
    // image is the loaded file's; all of these outlive the engine.
    TVestrin(TSerialUsbComms& comms, const ProgramImage& image, TOperationObserver& observer,
             TSubSystemHost& host, QObject* parent = nullptr);

    bool StartSession() override;
    void OnDataAvailable(uint16_t count) override;
    bool OnTimeout() override;
    // Waits a moment, then performs the current state's action.
    void Step() override;
    void Stop() override;

    // The peripheral's DIL switch number (0 .. 15) and whether the card ignores it.
    void SetDilSwitch(int number, bool ignore);

private:
    static constexpr int kBlockTimeoutMs = 12000; // leaves the card time to write the block
    static constexpr int kFlashTimeoutMs = 5000;

    void StepNow();
    void SetStatus(const QString& text);
    void Fail(const QString& what);
    void Finish();
    uint16_t AddressValue() const;

    // Packet protocol (Vestrin.cpp)
    void SendPacketRequest(uint8_t code, const QByteArray& rest, int timeoutMs);
    void SendPacketBlock();
    void SendPacketFlash();
    void HandlePacketReply();
    void HandleDetectReply();

    // Fixed-frame protocol (VestrinFixed.cpp)
    void SendFixedDetect();
    void SendFixedPassword();
    bool SendFixedBlock();
    void SendFixedFlash();
    void SendFixed(int count, int timeoutMs);
    void HandleFixedReply();
    int32_t PairEnd() const;

    TSerialUsbComms& Comms;
    const ProgramImage& image_;
    TOperationObserver& observer_;
    TSubSystemHost& host_;
    int dilSwitch_ = 0;
    bool ignoreDilSwitch_ = true;

    uint8_t State = ssIdle;
    QByteArray RxText;
    int ExpectedLen = 0;
    bool ReplyOk = false;
    TFixedFrameBuf TxBuf{};
    int TxCount = 0;
    TFixedFrameBuf RxBuf{};
    int RxCount = 0;
    int32_t StartAddr = 0;
    int32_t EndAddr = 0;
    int32_t NextAddr = 0;
    int32_t ByteCount = 0;
    int32_t BlockCount = 0;
    int32_t BlocksSent = 0;
    int32_t BlockOffset = 0;
    int32_t PrevOffset = 0;
    bool FixedFrame = false;
    TCommsPacketRec Reply;
    int32_t DetectRetries = 0;
    std::vector<uint8_t> SwappedImage;

    // The pause before each step's action; what arrives meanwhile answers nothing sent.
    QTimer pauseTimer_;
    bool pausing_ = false;
};
