// The session (start, steps, time-outs, data, the ending) and its packet protocol: type 0x78
// requests, type 0x79 replies, 100-byte blocks.
#include "subsystem/Vestrin.h"

#include "comms/SerialUsbComms.h"
#include "image/ProgramImage.h"
#include "operator/OperationObserver.h"
#include "subsystem/crc.h"

namespace {

constexpr int32_t kSessionStart = 0x80000;
constexpr int32_t kSessionLast = 0x8F7FD; // the top of a sub-system program
constexpr int32_t kMinSpan = 0x1000;      // how far above the start the last used byte must lie
constexpr int32_t kSessionBaud = 57600;
constexpr int kStepPauseMs = 10;
constexpr int kMaxRx = 255;

constexpr uint8_t kRequestType = 0x78;
constexpr uint8_t kReplyType = 0x79;
constexpr uint8_t kDetect = 0x07;
constexpr uint8_t kBlock = 0x02;
constexpr uint8_t kFlash = 0x03;
constexpr uint8_t kAccepted = 0x01;
constexpr uint16_t kCardAddress = 0x0900;
constexpr int kPacketBlock = 100;
constexpr int kPacketDetectTimeoutMs = 2000;
// Where a sub-system image keeps its product information block, and how much of it to read.
constexpr int32_t kInfoAddress = 0x80040;
constexpr int kInfoReadLength = 0x20;
constexpr int kInfoHeaderLength = 16;
constexpr int kInfoAt = 7; // its place in the detection reply's payload

const QString kDetectProtocol = QStringLiteral("Detect Protocol");
const QString kSendPassword = QStringLiteral("Send Password");
const QString kSendFirmware = QStringLiteral("Send Firmware");
const QString kFlashFirmware = QStringLiteral("FLASH Firmware");

QString StateText(uint8_t state) {
    switch (state) {
    case ssSendPassword:
        return kSendPassword;
    case ssSendFirmware:
        return kSendFirmware;
    case ssFlashFirmware:
        return kFlashFirmware;
    default:
        return kDetectProtocol;
    }
}

QByteArray Le(uint32_t value, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Reply fields are read at fixed positions of the payload, which still ends with the packet's
// two CRC bytes: in a reply too short for a field, the field reads a CRC byte, and zero beyond
// the payload. Unlike the base card's list, every field read here is an acceptance code or
// product information that is judged before anything is written, so none is taken on trust.
uint8_t At(const QByteArray& data, int i) {
    return i < data.size() ? static_cast<uint8_t>(data[i]) : 0;
}

} // namespace

QString ShownReply(const QByteArray& bytes) {
    constexpr int kShown = 32; // enough to tell what the card said
    QString text = QString::fromLatin1(bytes.left(kShown).toHex(' ').toUpper());
    if (bytes.size() > kShown)
        text += QStringLiteral(" ...");
    return QStringLiteral(" (reply %1)").arg(text);
}

TVestrin::TVestrin(TSerialUsbComms& comms, const ProgramImage& image, TOperationObserver& observer,
                   TSubSystemHost& host, QObject* parent)
    : QObject(parent), Comms(comms), image_(image), observer_(observer), host_(host) {
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pauseTimer_, &QTimer::timeout, this, &TVestrin::StepNow);
}

void TVestrin::SetDilSwitch(int number, bool ignore) {
    dilSwitch_ = number & 0x0F;
    ignoreDilSwitch_ = ignore;
}

uint16_t TVestrin::AddressValue() const {
    return static_cast<uint16_t>(kCardAddress + dilSwitch_);
}

bool TVestrin::StartSession() {
    pauseTimer_.stop();
    pausing_ = false;
    BlocksSent = 0;
    BlockOffset = 0;
    PrevOffset = 0;
    StartAddr = kSessionStart;
    NextAddr = kSessionStart;
    EndAddr = kSessionStart;
    if (image_.bytes.size() < static_cast<size_t>(kImageSize))
        return false;
    for (int32_t a = kSessionLast; a > kSessionStart; --a) {
        if (image_.bytes[static_cast<size_t>(a)] != 0xFF) {
            EndAddr = a;
            break;
        }
    }
    ByteCount = EndAddr - StartAddr + 1;
    // The block size of the protocol the card answered last time.
    const int block = FixedFrame ? kFixedBlockData : kPacketBlock;
    BlockCount = (ByteCount + block - 1) / block;
    if (EndAddr - StartAddr < kMinSpan)
        return false;

    host_.SetProgress(0, BlockCount);
    observer_.StartAnimation(TAnimation::Program);
    observer_.LockWindowForOperation();
    SwappedImage.assign(static_cast<size_t>(kImageSize), 0xFF);
    for (int32_t a = StartAddr; a <= PairEnd(); ++a)
        SwappedImage[static_cast<size_t>(a)] = image_.bytes[static_cast<size_t>(a ^ 1)];
    State = ssDetectPacket;
    DetectRetries = 2;
    Comms.SetBaud(kSessionBaud);
    Step();
    return true;
}

void TVestrin::Step() {
    pausing_ = true;
    pauseTimer_.start(kStepPauseMs);
}

void TVestrin::Stop() {
    pauseTimer_.stop();
    pausing_ = false;
    State = ssIdle;
}

void TVestrin::StepNow() {
    pausing_ = false;
    if (!host_.PortReady())
        return; // the operation ended while the pause ran
    RxText.clear();
    switch (State) {
    case ssDetectPacket:
        SetStatus(kDetectProtocol);
        FixedFrame = false;
        SendPacketRequest(kDetect,
                          Le(static_cast<uint32_t>(kInfoAddress), 4) +
                              Le(static_cast<uint32_t>(kInfoReadLength), 2),
                          kPacketDetectTimeoutMs);
        break;
    case ssDetectFixed:
        SetStatus(kDetectProtocol);
        FixedFrame = true;
        SendFixedDetect();
        break;
    case ssSendPassword:
        SetStatus(kSendPassword);
        SendFixedPassword();
        break;
    case ssSendFirmware:
        if (host_.StatusText() != kSendFirmware)
            SetStatus(kSendFirmware);
        if (FixedFrame) {
            if (!SendFixedBlock())
                return;
        } else {
            SendPacketBlock();
        }
        if (host_.ProgressPosition() < host_.ProgressMaximum())
            host_.SetProgress(host_.ProgressPosition() + 1, host_.ProgressMaximum());
        break;
    case ssFlashFirmware:
        SetStatus(kFlashFirmware);
        if (FixedFrame)
            SendFixedFlash();
        else
            SendPacketFlash();
        break;
    default:
        break;
    }
}

bool TVestrin::OnTimeout() {
    if (State == ssDetectPacket) {
        State = ssDetectFixed;
        FixedFrame = true;
        DetectRetries = 2;
    }
    if (State == ssDetectFixed && DetectRetries > 0) {
        --DetectRetries;
        return true;
    }
    return false;
}

void TVestrin::OnDataAvailable(uint16_t count) {
    for (int i = 0; i < count; ++i) {
        const uint8_t b = Comms.GetChar();
        if (pausing_)
            continue; // nothing has been asked yet: a late surplus must not start the next reply
        if (RxText.size() < kMaxRx)
            RxText.append(static_cast<char>(b));
        if (RxCount < kMaxRx)
            RxBuf[static_cast<size_t>(RxCount++)] = b;
    }
    if (pausing_)
        return;
    if (FixedFrame)
        HandleFixedReply();
    else
        HandlePacketReply();
}

void TVestrin::SetStatus(const QString& text) {
    host_.SetStatusText(text);
}

void TVestrin::Fail(const QString& what) {
    host_.FailOperation(StateText(State) + QStringLiteral(" failed: ") + what);
}

void TVestrin::Finish() {
    observer_.StopAnimation(TAnimation::Program);
    host_.FinishOperation(mkInformation, QStringLiteral("Programming Complete"), false);
}

// ---- packet protocol

void TVestrin::SendPacketRequest(uint8_t code, const QByteArray& rest, int timeoutMs) {
    QByteArray payload;
    payload.append(static_cast<char>(code));
    payload.append(static_cast<char>(ignoreDilSwitch_ ? 0x00 : 0x01));
    payload.append('\0');
    payload += rest;
    const QByteArray frame = BuildPacket(kRequestType, AddressValue(), payload);
    host_.StartResponseTimer(timeoutMs);
    Comms.FlushInBuffer(); // nothing can answer a request not yet written
    Comms.PutString(frame);
}

void TVestrin::SendPacketBlock() {
    PrevOffset = BlockOffset;
    BlockOffset += kPacketBlock;
    ++BlocksSent;
    QByteArray data;
    while (data.size() < kPacketBlock && NextAddr <= EndAddr)
        data.append(static_cast<char>(image_.bytes[static_cast<size_t>(NextAddr++)]));
    SendPacketRequest(
        kBlock, Le(static_cast<uint32_t>(PrevOffset), 4) + Le(static_cast<uint32_t>(data.size()), 2) + data,
        kBlockTimeoutMs);
}

void TVestrin::SendPacketFlash() {
    uint8_t crcLow = 0xFF;
    uint8_t crcHigh = 0xFF;
    for (int32_t a = StartAddr; a <= EndAddr; ++a)
        UpdateTableCrc(image_.bytes[static_cast<size_t>(a)], crcLow, crcHigh);
    // This one CRC travels high byte first, unlike the packet's own.
    QByteArray rest(1, '\0');
    rest += Le(static_cast<uint32_t>(ByteCount), 4);
    rest.append(static_cast<char>(crcHigh));
    rest.append(static_cast<char>(crcLow));
    SendPacketRequest(kFlash, rest, kFlashTimeoutMs);
}

void TVestrin::HandlePacketReply() {
    const qsizetype start = RxText.indexOf(static_cast<char>(kReplyStart));
    if (start < 0)
        return;
    const QByteArray frame = RxText.mid(start);
    const qsizetype end = frame.indexOf(static_cast<char>(kReplyEnd));
    if (end < 0)
        return;
    const uint8_t result = ParsePacket(frame, 1, static_cast<uint8_t>(end + 1), Reply);
    RxText.clear();
    host_.StopResponseTimer();
    const QString shown = ShownReply(frame.left(end + 1));
    if (result != 0) {
        Fail(QStringLiteral("the reply frame is corrupt") + shown);
        return;
    }
    if (Reply.PacketType != kReplyType) {
        Fail(QStringLiteral("the reply is not a sub-system reply") + shown);
        return;
    }
    const uint8_t code = At(Reply.Payload, 0);
    const bool accepted = At(Reply.Payload, 1) == kAccepted;
    switch (State) {
    case ssDetectPacket:
        if (code != kDetect) {
            Fail(QStringLiteral("the reply does not answer the detection request") + shown);
            return;
        }
        HandleDetectReply();
        break;
    case ssSendFirmware:
        if (code != kBlock || !accepted) {
            Fail(QStringLiteral("the card did not take the block at offset %1").arg(PrevOffset) + shown);
            return;
        }
        host_.BlockTaken();
        if (NextAddr > EndAddr)
            State = ssFlashFirmware;
        Step();
        break;
    case ssFlashFirmware:
        if (code != kFlash || !accepted) {
            Fail(QStringLiteral("the card did not flash the image (byte count or CRC refused)") + shown);
            return;
        }
        Finish();
        break;
    default:
        break;
    }
}

void TVestrin::HandleDetectReply() {
    // The card's product information header; the rest of the page stays zero.
    TPage chipPage{};
    for (int i = 0; i < kInfoHeaderLength; ++i)
        chipPage[static_cast<size_t>(i)] = At(Reply.Payload, kInfoAt + i);
    if (!host_.ProceedWithCard(chipPage))
        return;
    State = ssSendFirmware;
    Step();
}
