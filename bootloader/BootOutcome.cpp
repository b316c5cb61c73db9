// How an operation ends. Every ending settles the operation first: the outcome is decided, the
// response timer, the pauses and the waits are stopped, and nothing on the line is judged any
// more. Only then is the operator told: every message and question of the window runs a nested
// event loop, and a live engine behind it would go on judging replies and writing to the card.
#include "bootloader/BootLoader.h"
#include "comms/SerialUsbComms.h"
#include "image/ProgramFile.h"
#include "subsystem/SubSystemSession.h"

#include <utility>

namespace {

constexpr int kCloseDelayMs = 100;

} // namespace

void TBootLoader::Settle(TOperationOutcome outcome) {
    if (outcome_)
        return;
    outcome_ = outcome;
    state_.portReady = false;
    timer1_.stop();
    pauseTimer_.stop();
    pauseMs_ = 0;
    pendingCommand_.clear();
    waitTimer_.stop();
    afterWait_ = nullptr;
    if (subSystem_ != nullptr)
        subSystem_->Stop();
}

void TBootLoader::EndOperation() {
    if (!running_)
        return;
    running_ = false;
    emit OperationEnded(outcome_.value_or(TOperationOutcome::Failed));
}

// A question asked mid-operation has been answered; true when the operation was settled while
// it was open (the link was lost), in which case the operator is told now and nothing goes on.
bool TBootLoader::EndedWhileAsking() {
    --questionsOpen_;
    if (!outcome_)
        return false;
    if (questionsOpen_ == 0 && !lostLink_.isEmpty()) {
        SetStatusText(QStringLiteral("FAILED"));
        ui_.ShowMessageForm(mkError, std::exchange(lostLink_, {}));
        ResetWindowAfterOperation();
        EndOperation();
    }
    return true;
}

void TBootLoader::EndWithStepFailure(TOperationOutcome outcome) {
    Settle(outcome);
    ReportStepFailure();
    ResetWindowAfterOperation();
    EndOperation();
}

// The endings that show "FAILED" beside an error message: no response, a lost link, a refused
// sub-system reply.
void TBootLoader::EndWithError(TOperationOutcome outcome, const QString& text) {
    Settle(outcome);
    SetStatusText(QStringLiteral("FAILED"));
    ui_.ShowMessageForm(mkError, text);
    ResetWindowAfterOperation();
    EndOperation();
}

void TBootLoader::ReportStepFailure() {
    MarkStatus(QStringLiteral("FAILED"));
    const TStepRow* row = StepRow(state_.step);
    const QString name = row != nullptr ? QString::fromLatin1(row->name) : QString();
    ui_.ShowMessageForm(mkError, QStringLiteral("Operation failed performing \" ") + name + QLatin1Char('"'));
}

void TBootLoader::AbortOperation(const QString& text) {
    Settle(TOperationOutcome::Refused);
    ResetWindowAfterOperation();
    ui_.ShowPlainMessage(text);
    SetStatusText(QString());
    SetProgress(0, progressMaximum_);
    EndOperation();
}

void TBootLoader::Timer1Timer() {
    timer1_.stop();
    timer1Interval_ = kDefaultResponseMs;
    if (!running_ || outcome_)
        return;
    if (subSystem_ != nullptr && file_.image.layout == mlSubSystem && subSystem_->OnTimeout()) {
        subSystem_->Step();
        return;
    }
    EndWithError(TOperationOutcome::LinkError, QStringLiteral("No response"));
}

void TBootLoader::PortLinkLost(const QString& reason) {
    if (!running_ || outcome_)
        return;
    if (questionsOpen_ > 0) {
        // The open question is the operator's; the loss is told once it is answered.
        Settle(TOperationOutcome::LinkError);
        lostLink_ = reason;
        return;
    }
    EndWithError(TOperationOutcome::LinkError, reason);
}

void TBootLoader::FailOperation(const QString& text) {
    EndWithError(TOperationOutcome::Failed, text);
}

void TBootLoader::FinishOperation(TMessageKind kind, const QString& text, bool restore) {
    Settle(TOperationOutcome::Completed);
    if (!text.isEmpty())
        ui_.ShowMessageForm(kind, text);
    if (restore) {
        if (DeviceSetByOperator())
            ui_.ShowDeviceModePrompt(file_.fileInfo.pcbNo, false);
        if (subSystemInfo_.flagBit0 && subSystemInfo_.flagBit1)
            ui_.ShowSlaveProgPrompt(subSystemInfo_.pcbNo, false);
    }
    ResetWindowAfterOperation();
    // The front end hears of the ending before the program closes: it may still have to tell
    // the operator something (a job log that could not be written).
    Wait(kCloseDelayMs, [this] {
        comms_.SetOpen(false);
        EndOperation();
        observer_.CloseProgram();
    });
}

void TBootLoader::CompleteErase() {
    observer_.StopAnimation(TAnimation::Erase);
    FinishOperation(mkInformation, QStringLiteral("Erase Complete"), false);
}

void TBootLoader::CompleteRead() {
    observer_.StopAnimation(TAnimation::Erase);
    FinishOperation(mkInformation, QStringLiteral("Chip Read Complete"), true);
}

void TBootLoader::CompleteProgramming() {
    observer_.StopAnimation(TAnimation::Program);
    FinishOperation(mkInformation, QStringLiteral("Programming Complete"), true);
}

// The window's reset and the port closed; the operation has been settled before.
void TBootLoader::ResetWindowAfterOperation() {
    comms_.SetOpen(false);
    observer_.ResetWindowAfterOperation();
    statusText_.clear();
    progressPosition_ = 0;
}
