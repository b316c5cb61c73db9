// What the engine writes to the target for each step, and when.
#include "bootloader/BootLoader.h"
#include "comms/SerialUsbComms.h"
#include "image/ProgramFile.h"
#include "subsystem/Crc_CCITT.h"
#include "subsystem/packet.h"

#include <utility>

namespace {

// Pause before each page read command; ReadPage applies it to both the product code check and the
// read-verify step.
constexpr int kReadPagePauseMs = 20;

QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
    QByteArray out;
    for (uint8_t b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

} // namespace

// The step is stored first because SendStep picks both its table row and its command from
// state_.step.
void TBootLoader::EnterStep(BootStep step) {
    state_.step = step;
    SendStep();
}

void TBootLoader::SendStep() {
    // When the port is not ready or will not open, this returns with the step set but nothing sent
    // and no timer started.
    if (!state_.portReady || !comms_.Open())
        return;
    // Flushing the input and zeroing the reply counters before anything is written keeps stale
    // bytes, or the previous step's count, from being judged as this step's reply.
    comms_.FlushInBuffer();
    state_.awaitingReply = false;
    state_.replyText.clear();
    state_.expectedLength = 0;
    state_.rxCount = 0;
    state_.replyTaken = 0;
    ShowStepName();
    const TStepRow* row = StepRow(state_.step);
    if (row == nullptr)
        return;
    emit StepEntered(state_.step);
    // A row timerMs of 0 keeps the previous response time. For example, after stCheckErased sets
    // 30000 ms, stProgramPage keeps 30000 until stCheckProgramStatus sets 10000.
    if (row->timerMs > 0)
        timer1Interval_ = row->timerMs;

    // Every case that goes through this helper gets its row's reply length and pause, so the case
    // only has to supply the bytes.
    const auto command = [&](const QByteArray& bytes) {
        SendBootCommand(bytes, row->replyLength, row->pauseMs);
    };
    const ProgramImage& image = file_.image;
    switch (state_.step) {
    case stInterrogateBaseCard:
        // The interrogation skips SendBootCommand: it is written at once as a packet, with no
        // pause and no reply length, and its answer is gathered in packetRx.
        SendBaseCardRequest(Bytes({kInterrogate, file_.fileInfo.productCode}));
        break;
    case stInitViaBaseCard:
        command(BuildPacket(kBaseRequest, 0, Bytes({kPrepare, subSystemInfo_.selected})));
        break;
    case stSetPeripheralBootMode:
        command(Bytes({kAck}));
        break;
    case stInitComms:
    case stSyncBytes:
        command(Bytes({kSync}));
        break;
    case stSyncCheck:
        // The sync check always sends the first baud row's command byte, whatever rate is chosen
        // later.
        command(Bytes({BaudTable[0].command}));
        break;
    case stSetBaudRate:
        command(Bytes({BaudTable[static_cast<size_t>(BootBaudIndex())].command}));
        break;
    case stReadBootVersion:
        command(Bytes({kReadVersion}));
        break;
    case stIdCheck: {
        QByteArray bytes =
            Bytes({kIdCheck, kIdAddressLow, kIdAddressMid, IdCheckBank(image.layout), kIdCodeLength});
        // The kIdCodeLength code bytes follow the five header bytes, so the header's length byte
        // matches what is appended.
        bytes.append(reinterpret_cast<const char*>(file_.idCodeInUse.data()), kIdCodeLength);
        command(bytes);
        break;
    }
    case stIdCheckStatus:
    case stCheckErased:
    case stCheckProgramStatus:
        command(Bytes({kReadStatus}));
        break;
    case stProductCodeCheck:
        // For mlFlash512K this reads page 0x80000, which PageAddressBytes sends as 0x00 then 0x08.
        ReadPage(FirstFlashPage(image.layout));
        break;
    case stEraseChip:
        command(Bytes({kEraseAll, kEraseConfirm}));
        break;
    case stProgramPage:
        ProgramPage(state_.pageAddress);
        break;
    case stReadVerify:
        ReadPage(state_.pageAddress);
        break;
    case stReadCheckData:
        command(Bytes({kReadCheckData}));
        break;
    case stClearStatus:
    case stReadCalibration:
        // These steps have table rows but send nothing, so the port stays silent if they are
        // entered.
        break; // nothing enters these steps
    }
}

void TBootLoader::SendBootCommand(const QByteArray& bytes, int replyLength, int pauseMs) {
    state_.expectedLength = replyLength;
    // A reply length of 0 means no reply is awaited; WriteCommand then arms the drain trigger, and
    // PortTriggerOutbuffFree moves the step on.
    state_.awaitingReply = replyLength > 0;
    pendingCommand_ = bytes;
    // A zero or negative pause writes the command at once.
    if (pauseMs <= 0) {
        WriteCommand();
        return;
    }
    // A timer instead of a sleep, so the window repaints; the input was flushed before it, and
    // nothing that arrives before the command is written is taken as its reply.
    pauseMs_ = pauseMs;
    pauseClock_.start();
    pauseTimer_.start(pauseMs);
}

void TBootLoader::WriteCommand() {
    // Stopping the pause timer and clearing pauseMs_ first means a call made directly, rather than
    // from the timer, cannot fire a second write.
    pauseTimer_.stop();
    pauseMs_ = 0;
    // The pending bytes are moved out, and pendingCommand_ is left empty.
    const QByteArray bytes = std::exchange(pendingCommand_, {});
    if (!state_.portReady || !comms_.Open())
        return;
    // Bytes that came during the pause, even those not yet reported, answer nothing sent.
    comms_.FlushInBuffer();
    // The response timer starts just before the write, so its interval counts from the moment the
    // command goes out.
    if (state_.awaitingReply)
        StartTimer1();
    comms_.PutString(bytes);
    // Armed after the write, so the event covers these bytes whatever the port did before.
    if (!state_.awaitingReply)
        comms_.ArmOutBuffFreeTrigger();
}

void TBootLoader::SendBaseCardRequest(const QByteArray& payload) {
    // Unlike SendBootCommand, this neither flushes nor pauses. packetRx is cleared after the
    // write, and the response timer bounds the wait for the framed reply.
    comms_.PutString(BuildPacket(kBaseRequest, 1, payload));
    comms_.ArmOutBuffFreeTrigger();
    state_.packetRx.clear();
    StartTimer1();
}

void TBootLoader::ReadPage(int32_t address) {
    QByteArray bytes = Bytes({kReadPage});
    bytes.append(PageAddressBytes(address));
    SendBootCommand(bytes, kPageSize, kReadPagePauseMs);
}

// The address is both the page's device address and its byte offset into image.bytes. Nothing is
// awaited here: the drain trigger moves on to stCheckProgramStatus.
void TBootLoader::ProgramPage(int32_t address) {
    QByteArray header = Bytes({kProgramPage});
    header.append(PageAddressBytes(address));
    comms_.PutString(header);
    QByteArray data(kPageSize, Qt::Uninitialized);
    // checkValue restarts at 0 for each page, so it covers only the 256 bytes sent now, and txPage
    // holds them for a later comparison.
    state_.checkValue = 0;
    const uint8_t* page = file_.image.bytes.data() + address;
    for (int i = 0; i < kPageSize; ++i) {
        state_.txPage[static_cast<size_t>(i)] = page[i];
        UpdateCrc(state_.checkValue, page[i]);
        data[i] = static_cast<char>(page[i]);
    }
    comms_.PutString(data);
    comms_.ArmOutBuffFreeTrigger();
}

void TBootLoader::PortTriggerOutbuffFree() {
    // The trigger only acts once the output buffer is fully empty (free space equals its size) and
    // the port is ready.
    if (comms_.OutBuffFree() != comms_.OutSize() || !state_.portReady)
        return;
    // Images with the mlSubSystem layout never advance their steps from here.
    if (file_.image.layout == mlSubSystem)
        return;
    switch (state_.step) {
    case stInitComms:
    case stSyncBytes:
    case stIdCheck:
    case stEraseChip:
    case stProgramPage:
        break;
    default:
        return; // no command follows a drain at any other step
    }
    // After a 30 ms settle, each listed step moves to its follow-up step and sends it.
    Wait(kDrainSettleMs, [this] {
        switch (state_.step) {
        case stInitComms:
            state_.step = stSyncBytes;
            break;
        case stSyncBytes:
            // Sync bytes repeat: each drain increments syncCount and resends stSyncBytes until
            // syncCount reaches 15 (kSyncByteCount - 1), and the drain after that moves to
            // stSyncCheck.
            if (state_.syncCount >= kSyncByteCount - 1)
                state_.step = stSyncCheck;
            else
                ++state_.syncCount;
            break;
        case stIdCheck:
            state_.step = stIdCheckStatus;
            break;
        case stEraseChip:
            state_.step = stCheckErased;
            break;
        case stProgramPage:
            state_.step = stCheckProgramStatus;
            break;
        default:
            return;
        }
        SendStep();
    });
}

// afterWait_ holds one continuation, so a new Wait replaces any that has not yet run.
void TBootLoader::Wait(int ms, std::function<void()> then) {
    afterWait_ = std::move(then);
    waitMs_ = ms;
    waitClock_.start();
    waitTimer_.start(ms);
}

void TBootLoader::StartTimer1() {
    // Uses timer1Interval_ as last set by a step row or by StartResponseTimer.
    timer1_.start(timer1Interval_);
}
