// What the engine does with what comes back: the boot loader's replies judged by step, the
// base card's framed interrogation reply, the verdict on the connected card and the retry rule.
#include "bootloader/BootLoader.h"
#include "comms/SerialUsbComms.h"
#include "image/ProgramFile.h"
#include "subsystem/SubSystemSession.h"

namespace {

constexpr int kSubSystemNameLength = 20;

// The base card's list is read at fixed positions of the payload, which here still ends with
// the packet's two CRC bytes: a field beyond the data a short list carries reads as zero, never
// as a CRC byte, or the CRC of a short list would become a sub-system's count or PCB number.
uint8_t At(const QByteArray& payload, int i) {
    return i < payload.size() - 2 ? static_cast<uint8_t>(payload[i]) : 0;
}

QString HexByte(uint8_t b) {
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void TBootLoader::PortTriggerAvail(uint16_t count) {
    if (!state_.portReady || !comms_.Open())
        return;
    // While the operator answers a question nothing on the line is judged; only a reply during
    // the base card's boot-mode instruction counts, and closes it.
    if (questionsOpen_ > 0 && !(state_.step == stInitViaBaseCard && state_.bootPromptShown)) {
        for (int i = 0; i < count; ++i)
            comms_.GetChar();
        return;
    }
    if (file_.image.layout == mlSubSystem) {
        if (subSystem_ != nullptr)
            subSystem_->OnDataAvailable(count);
        return;
    }
    if (pauseMs_ > 0) {
        // Nothing can answer a command that has not been written yet: a late surplus of the
        // previous reply must not become the start of this one.
        for (int i = 0; i < count; ++i)
            comms_.GetChar();
        return;
    }
    if (state_.step == stInterrogateBaseCard) {
        CollectFramedReply(count);
        return;
    }
    timer1_.stop();
    state_.errorPending = true;
    const int32_t takenBefore = state_.replyTaken;
    for (int i = 0; i < count; ++i) {
        const uint8_t b = comms_.GetChar();
        if (state_.replyTaken >= state_.expectedLength)
            continue; // surplus, or nothing was asked for
        ++state_.replyTaken;
        if (state_.replyText.size() < kMaxReplyText)
            state_.replyText.append(static_cast<char>(b));
        if (state_.rxCount < kPageSize)
            state_.rxPage[static_cast<size_t>(state_.rxCount++)] = b;
    }
    if (state_.expectedLength == 0 || takenBefore >= state_.expectedLength)
        return; // judged already: later bytes change nothing
    if (state_.replyTaken < state_.expectedLength) {
        StartTimer1(); // the rest of the reply gets a full response time of its own
        return;
    }
    if (HandleReply())
        return;
    UpdateTitle();
    if (!state_.errorPending)
        return;
    const bool bootPromptDeclined =
        state_.step == stInitViaBaseCard && state_.bootPromptShown && !state_.bootPromptAborted;
    EndWithStepFailure(bootPromptDeclined ? TOperationOutcome::Refused : TOperationOutcome::Failed);
}

// Returns true when the branch has ended the operation itself (or must do nothing more).
bool TBootLoader::HandleReply() {
    const auto r = [this](int i) { return static_cast<uint8_t>(state_.replyText[i]); };
    switch (state_.step) {
    case stInitViaBaseCard:
        return HandleStep1Reply();
    case stSetPeripheralBootMode:
        if (r(0) == kAck) {
            state_.errorPending = false;
            state_.syncCount = 1;
            Wait(kBootModeSettleMs, [this] { EnterStep(stReadBootVersion); });
        }
        return false;
    case stSyncCheck:
        if (r(0) == BaudTable[0].command) {
            state_.syncCount = 1;
            state_.errorPending = false;
            EnterStep(stSetBaudRate);
        }
        return false;
    case stSetBaudRate: {
        const TBaudRow& row = BaudTable[static_cast<size_t>(BootBaudIndex())];
        if (r(0) == row.command) {
            comms_.SetBaud(row.rate);
            state_.errorPending = false;
            EnterStep(stReadBootVersion);
        }
        return false;
    }
    case stReadBootVersion: {
        const QString version = QString::fromLatin1(state_.replyText);
        facts_.bootVersion = version;
        SetStatusText(version);
        if (request_.showBootVersion)
            observer_.ShowBootVersionLabel(QStringLiteral("Boot Version = ") + version);
        state_.errorPending = false;
        EnterStep(stIdCheck);
        return false;
    }
    case stIdCheckStatus:
        SetStatusText(HexByte(r(0)) + QStringLiteral("  ") + HexByte(r(1) & kSrd1IdVerified));
        if ((r(1) & kSrd1IdVerified) == kSrd1IdVerified) {
            state_.errorPending = false;
            EnterStep(stProductCodeCheck);
        }
        return false;
    case stProductCodeCheck:
        return HandleProductPage();
    case stCheckErased:
        return HandleEraseStatus();
    case stCheckProgramStatus:
        return HandleProgramStatus();
    case stReadVerify:
        if (state_.rxCount == kPageSize && state_.rxPage == state_.txPage)
            return AdvanceToNextPage();
        return false;
    case stReadCheckData: {
        const uint16_t value = static_cast<uint16_t>(r(0) + 256 * r(1));
        if (value == state_.checkValue) {
            state_.errorPending = false;
            state_.retryCount = 0;
            return AdvanceToNextPage();
        }
        RetryStep();
        return false;
    }
    default:
        return false; // no reply is judged at the other steps
    }
}

bool TBootLoader::HandleStep1Reply() {
    const uint8_t r0 = static_cast<uint8_t>(state_.replyText[0]);
    state_.replyText.clear();
    state_.replyTaken = 0; // a further byte is a new reply: it closes an open instruction
    if (state_.bootPromptShown) {
        ui_.CloseInstructionPrompt();
        state_.bootPromptAborted = true;
        return true;
    }
    if (r0 == kAck) {
        bool confirmed = true;
        if (DeviceSetByOperator()) {
            state_.bootPromptShown = true;
            BeginQuestion();
            confirmed = ui_.ShowDeviceModePrompt(file_.fileInfo.pcbNo, true);
            if (EndedWhileAsking())
                return true;
        }
        if (confirmed && !state_.bootPromptAborted) {
            state_.syncCount = 1;
            state_.errorPending = false;
            EnterStep(stSetPeripheralBootMode);
        }
        return false;
    }
    if (r0 == kNotCommissioned) {
        Settle(TOperationOutcome::Refused);
        ui_.ShowMessageForm(mkError, QStringLiteral("Panel must be in commission mode to flash sub-systems"));
        ResetWindowAfterOperation();
        EndOperation();
        return true;
    }
    return false;
}

bool TBootLoader::HandleProductPage() {
    if (!ProceedWithCard(state_.rxPage))
        return true;
    if (state_.compatResult == crGoKeepCalibration)
        file_.CarryChipCalibration(chip_.chipInfo);
    state_.errorPending = false;
    EnterStep(stEraseChip);
    return false;
}

bool TBootLoader::ProceedWithCard(const TPage& chipPage) {
    chip_.chipPage = chipPage;
    BeginQuestion();
    const TCompatVerdict verdict =
        CheckConnectedProduct(file_.fileInfo, file_.image.layout, state_.keepCalibration, chip_, ui_);
    facts_.chipRead = true;
    if (EndedWhileAsking())
        return false;
    state_.compatResult = verdict.result;
    if (verdict.result == crAbort) {
        // Told only by the check's own box, if any: the status keeps the step's name.
        Settle(TOperationOutcome::Refused);
        TellRefusal(verdict, ui_);
        ResetWindowAfterOperation();
        EndOperation();
        return false;
    }
    if (state_.operationKind == okReadInfo) {
        Settle(TOperationOutcome::Completed);
        ui_.ShowChipInfo(file_.fileInfo, chip_.chipInfo);
        CompleteRead();
        return false;
    }
    return true;
}

bool TBootLoader::HandleEraseStatus() {
    const uint8_t srd = static_cast<uint8_t>(state_.replyText[0]);
    if ((srd & kSrdReadyMask) != kSrdReady)
        return false;
    state_.errorPending = false;
    if (state_.operationKind == okErase) {
        CompleteErase();
        return true;
    }
    int first = 0;
    if (!file_.image.FirstUsedPage(first)) {
        state_.errorPending = true; // nothing to program: cannot happen for a loaded image
        return false;
    }
    state_.pageAddress = first;
    SetProgress(1, file_.UsedPages());
    EnterStep(stProgramPage);
    return false;
}

bool TBootLoader::HandleProgramStatus() {
    const uint8_t srd = static_cast<uint8_t>(state_.replyText[0]);
    if ((srd & kSrdReadyMask) == kSrdReady) {
        if (!file_.pageVerify)
            return AdvanceToNextPage();
        state_.step = file_.fileInfo.verifyVariant ? stReadCheckData : stReadVerify;
        SendStep();
        state_.retryCount = 0;
        state_.errorPending = false;
        return false;
    }
    if ((srd & kSrdProgramError) == 0)
        RetryStep();
    return false;
}

// The page at pageAddress is written (and verified, when asked).
bool TBootLoader::AdvanceToNextPage() {
    ++facts_.pagesWritten;
    const ProgramImage& image = file_.image;
    for (int32_t a = state_.pageAddress + kPageSize; a < image.range.top && a < kImageSize; a += kPageSize) {
        if (!image.IsPageUsed(a))
            continue;
        state_.pageAddress = a;
        SetProgress(progressPosition_ + 1, progressMaximum_);
        state_.errorPending = false;
        EnterStep(stProgramPage);
        return false;
    }
    CompleteProgramming();
    return true;
}

bool TBootLoader::RetryStep() {
    if (state_.retryCount >= kMaxRetries || !state_.retriesEnabled)
        return false;
    ++state_.retryCount;
    state_.errorPending = false;
    SendStep();
    return true;
}

void TBootLoader::CollectFramedReply(uint16_t count) {
    for (int i = 0; i < count; ++i)
        state_.packetRx.append(static_cast<char>(comms_.GetChar()));
    const qsizetype start = state_.packetRx.indexOf(static_cast<char>(kReplyStart)) + 1;
    const qsizetype end = state_.packetRx.indexOf(static_cast<char>(kReplyEnd)) + 1;
    // Marker positions travel as bytes; a frame beyond that reach is dropped with the rest.
    if (start > 0 && start < end && end <= 0xFF) {
        TCommsPacketRec rec;
        const bool accepted =
            ParsePacket(state_.packetRx, static_cast<uint8_t>(start), static_cast<uint8_t>(end), rec) == 0;
        state_.packetRx.clear();
        HandleBaseCardReply(accepted, rec);
    }
    if (state_.packetRx.size() > kMaxPacketRx)
        state_.packetRx.clear();
}

void TBootLoader::HandleBaseCardReply(bool accepted, const TCommsPacketRec& rec) {
    timer1_.stop();
    state_.errorPending = true;
    if (accepted && rec.PacketType == kMoveOn) {
        state_.errorPending = false;
    } else if (accepted && rec.PacketType == kSubSystemList &&
               At(rec.Payload, 0) == kInterrogate) {
        if (!ReadSubSystemList(rec.Payload))
            return; // aborted, and the operator told why
        state_.errorPending = false;
    }
    if (!state_.errorPending) {
        EnterStep(stInitViaBaseCard);
        return;
    }
    EndWithStepFailure(TOperationOutcome::Failed);
}

// Fills the sub-system record from the base card's list and lets the operator choose.
bool TBootLoader::ReadSubSystemList(const QByteArray& data) {
    SubSystemInfo& s = subSystemInfo_;
    s.firstNumber = At(data, 2);
    s.count = At(data, 3);
    s.pcbNo = At(data, 4) + 256 * At(data, 5);
    s.flags = At(data, 6);
    s.found = s.count > 0;
    if (!s.found) {
        AbortOperation(QStringLiteral("Operation Aborted, Sub-System Not Found"));
        return false;
    }
    s.name.clear();
    for (int i = 7; i < 7 + kSubSystemNameLength && At(data, i) != 0; ++i)
        s.name.append(QLatin1Char(static_cast<char>(At(data, i))));
    s.flagBit0 = (s.flags & 0x01) != 0;
    s.flagBit1 = (s.flags & 0x02) != 0;
    int index = 0;
    BeginQuestion();
    const bool chosen = (!(s.flagBit0 && s.flagBit1) || ui_.ShowSlaveProgPrompt(s.pcbNo, true)) &&
                        ui_.ShowSubSystemSelect(s, index);
    if (EndedWhileAsking())
        return false;
    if (!chosen) {
        AbortOperation(QStringLiteral("Operation Aborted By User"));
        return false;
    }
    s.selected = SelectedSubSystem(index, s.firstNumber);
    return true;
}
