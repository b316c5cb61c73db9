// The engine's fixed-frame protocol: detection, password, 180-byte blocks of exchanged byte
// pairs, flash; the frames themselves are built and tested in FixedFrame.
#include "comms/SerialUsbComms.h"
#include "subsystem/Vestrin.h"

namespace {

constexpr int kFixedDetectTimeoutMs = 200;
constexpr int kPasswordTimeoutMs = 200;

} // namespace

// The exchanged pairs stop at the end of the pair that holds EndAddr: when EndAddr is even its
// byte belongs at EndAddr + 1 once exchanged, and must reach the card there rather than be
// replaced by padding. EndAddr + 1 then holds 0xFF and stays inside the program area.
int32_t TVestrin::PairEnd() const {
    return EndAddr | 1;
}

void TVestrin::SendFixed(int count, int timeoutMs) {
    RxBuf.fill(0);
    RxCount = 0;
    TxCount = count;
    host_.StartResponseTimer(timeoutMs);
    Comms.FlushInBuffer(); // nothing can answer a frame not yet written
    // The whole frame in one block: the same bytes in the same order as byte by byte, but one
    // transfer for the USB adapter instead of one per byte.
    Comms.PutString(QByteArray(reinterpret_cast<const char*>(TxBuf.data()), TxCount));
}

void TVestrin::SendFixedDetect() {
    ExpectedLen = FixedReplyLength(TFixedReply::Version);
    SendFixed(BuildFixedDetect(TxBuf), kFixedDetectTimeoutMs);
}

void TVestrin::SendFixedPassword() {
    ExpectedLen = FixedReplyLength(TFixedReply::Password);
    SendFixed(BuildFixedPassword(TxBuf), kPasswordTimeoutMs);
}

bool TVestrin::SendFixedBlock() {
    ++BlocksSent;
    std::array<uint8_t, kFixedBlockData> data{};
    for (uint8_t& slot : data) {
        slot = NextAddr <= PairEnd() ? SwappedImage[static_cast<size_t>(NextAddr)] : 0xFF;
        ++NextAddr;
    }
    PrevOffset = BlockOffset;
    BlockOffset += kFixedBlockData;
    const int count = BuildFixedBlock(TxBuf, data, static_cast<uint16_t>(PrevOffset));
    if (count == 0) {
        // Cut short it would be wrong data on the card; the block is not sent at all.
        Fail(QStringLiteral("the block at offset %1 holds too many 0xFD bytes to fit one frame")
                 .arg(PrevOffset));
        return false;
    }
    ExpectedLen = FixedReplyLength(TFixedReply::BlockAck);
    SendFixed(count, kBlockTimeoutMs);
    return true;
}

void TVestrin::SendFixedFlash() {
    ExpectedLen = FixedReplyLength(TFixedReply::Flash);
    SendFixed(BuildFixedFlash(TxBuf, BlocksSent), kFlashTimeoutMs);
}

void TVestrin::HandleFixedReply() {
    TFixedReply kind = TFixedReply::Version;
    QString refused;
    switch (State) {
    case ssDetectFixed:
        refused = QStringLiteral("the card's version reply is not valid");
        break;
    case ssSendPassword:
        kind = TFixedReply::Password;
        refused = QStringLiteral("the card did not accept the password");
        break;
    case ssSendFirmware:
        kind = TFixedReply::BlockAck;
        refused = QStringLiteral("the card did not acknowledge the block at offset %1").arg(PrevOffset);
        break;
    case ssFlashFirmware:
        kind = TFixedReply::Flash;
        refused = QStringLiteral("the card did not confirm the flash");
        break;
    default:
        return;
    }
    // Behind a leading 0xFF the reply is one byte longer: it is judged once all of it is in.
    if (RxCount < ExpectedLen + FixedReplyLead(RxBuf, RxCount))
        return;
    host_.StopResponseTimer();
    uint8_t version = 0;
    ReplyOk = FixedReplyOk(kind, RxBuf, RxCount, PrevOffset, version);
    if (!ReplyOk) {
        Fail(refused + ShownReply(QByteArray(reinterpret_cast<const char*>(RxBuf.data()), RxCount)));
        return;
    }
    switch (State) {
    case ssDetectFixed:
        SetStatus(QStringLiteral("Read Version = ") + QString::number(version));
        if (host_.Operation() == okReadInfo) {
            // A read ends with the detection; it must never go on to write the card.
            host_.CompleteRead();
            return;
        }
        State = ssSendPassword;
        break;
    case ssSendPassword:
        State = ssSendFirmware;
        break;
    case ssSendFirmware:
        host_.BlockTaken();
        if (NextAddr > EndAddr)
            State = ssFlashFirmware;
        break;
    default:
        Finish();
        return;
    }
    Step();
}
