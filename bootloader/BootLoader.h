// The chip boot-loader engine: programs, erases and reads a controller card's microcontroller
// through its serial boot loader, directly or through the panel's base card. It owns the
// protocol state, the response timer and the pauses; the window and the command line program
// construct it, forward the commands, and implement the operator interface it reports through.
#pragma once

#include "bootloader/BootState.h"
#include "bootloader/OperationOutcome.h"
#include "comms/ConnectionSetup.h"
#include "comms/PortListener.h"
#include "image/Compatibility.h"
#include "operator/OperationObserver.h"
#include "operator/OperatorQuestions.h"
#include "subsystem/SubSystemSelect.h"
#include "subsystem/SubSystemSession.h"
#include "subsystem/packet.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

class TProgramFile;
class TSerialUsbComms;

// The recovery ID codes, seven equal bytes each: the erased state, and all zeros.
constexpr uint8_t kRecoveryIdFill1 = 0xFF;
constexpr uint8_t kRecoveryIdFill2 = 0x00;
TIdCode RecoveryIdCode(int which);

// What one operation runs with; the front end gathers it from its settings, its command line
// and its menus.
struct TOperationRequest {
    TLinkOptions link;
    // The "-ID" code of the command line, which wins over the image's and the recovery codes.
    std::optional<TIdCode> commandLineId;
    bool showBootVersion = false;   // Options > "&Show Boot Version"
    bool useRecoveryIdCode = false; // Options > "&Use Recovery ID Code"
};

// What an operation learnt of the card and did to it, for the record of the job.
struct TOperationFacts {
    QString bootVersion;   // the boot loader's version reply; empty when not reached
    bool chipRead = false; // Chip() holds this operation's reading of the card
    int pagesWritten = 0;  // pages programmed (and verified, with page verify on)
    int blocksWritten = 0; // blocks a sub-system card took
};

class TBootLoader : public QObject, public TSubSystemHost, public TPortListener {
    Q_OBJECT
public:
    // The engine takes the port object's events for as long as it lives; ui answers its
    // questions, observer is told how it goes.
    TBootLoader(TProgramFile& file, TSerialUsbComms& comms, TOperatorQuestions& ui,
                TOperationObserver& observer, QObject* parent = nullptr);
    ~TBootLoader() override;

    // One operation of kind: its confirmation, then the whole run; OperationEnded tells how it
    // ended, unless another one is running (then nothing happens).
    void Run(OperationKind kind, const TOperationRequest& request);
    // The three commands by their names.
    void ProgramCommand(const TOperationRequest& request) { Run(okProgram, request); }
    void EraseCommand(const TOperationRequest& request) { Run(okErase, request); }
    void ReadChipCommand(const TOperationRequest& request) { Run(okReadInfo, request); }

    // The port's and the response timer's events.
    void PortTriggerAvail(uint16_t count) override;
    void PortTriggerOutbuffFree() override;
    void Timer1Timer();
    void PortLinkLost(const QString& reason) override;

    // The ending of a completed operation; the sub-system engine finishes through these too.
    void FinishOperation(TMessageKind kind, const QString& text, bool restore) override;
    void CompleteRead() override;

    // The engine that handles images of the sub-system layout (one is made with this engine).
    void AttachSubSystemSession(TSubSystemSession* session) { subSystem_ = session; }

    const BootState& State() const { return state_; }
    const SubSystemInfo& SubSystem() const { return subSystemInfo_; }
    const TConnectedChip& Chip() const { return chip_; }
    const TOperationFacts& Facts() const { return facts_; }
    // The interface and the port of the last operation; empty when it opened none.
    const TLinkState& Link() const { return linkState_; }
    bool Running() const { return running_; }

signals:
    // A step's command is about to be built (after the flush, before any pause).
    void StepEntered(int step);
    // Once per started command, when it is over.
    void OperationEnded(TOperationOutcome outcome);

private:
    // Sending (BootSender.cpp)
    void SendStep();
    void SendBootCommand(const QByteArray& bytes, int replyLength, int pauseMs);
    void WriteCommand();
    void SendBaseCardRequest(const QByteArray& payload);
    void ProgramPage(int32_t address);
    void ReadPage(int32_t address);
    void EnterStep(BootStep step);
    void Wait(int ms, std::function<void()> then);
    void StartTimer1();

    // Replies (BootReplies.cpp)
    bool HandleReply();
    bool HandleStep1Reply();
    bool HandleProductPage();
    bool HandleEraseStatus();
    bool HandleProgramStatus();
    bool AdvanceToNextPage();
    void CollectFramedReply(uint16_t count);
    void HandleBaseCardReply(bool accepted, const TCommsPacketRec& rec);
    bool ReadSubSystemList(const QByteArray& data);
    bool RetryStep();
    bool ProceedWithCard(const TPage& chipPage) override;

    // The start and the window state driven from here (BootOperations.cpp)
    void StartOperation();
    bool OpenLink();
    int BootBaudIndex() const;
    void BeginBootSequence();
    void ChooseIdCodeInUse();
    bool DeviceSetByOperator() const;
    void ShowStepName();
    void MarkStatus(const QString& word);
    void SetStatusText(const QString& text) override;
    void SetProgress(int position, int maximum) override;
    void UpdateTitle();

    // How an operation ends (BootOutcome.cpp). Settle decides the outcome and stops everything
    // before anyone is told; a question asked mid-operation is bracketed by BeginQuestion and
    // EndedWhileAsking.
    void Settle(TOperationOutcome outcome);
    void EndOperation();
    void EndWithStepFailure(TOperationOutcome outcome);
    void EndWithError(TOperationOutcome outcome, const QString& text);
    void BeginQuestion() { ++questionsOpen_; }
    bool EndedWhileAsking();
    void ReportStepFailure();
    void AbortOperation(const QString& text);
    void FailOperation(const QString& text) override;
    void CompleteErase();
    void CompleteProgramming();
    void ResetWindowAfterOperation();

    // What the sub-system engine needs of this one (BootSubSystem.cpp).
    bool PortReady() const override;
    void StartResponseTimer(int ms) override;
    void StopResponseTimer() override;
    void BlockTaken() override { ++facts_.blocksWritten; }
    QString StatusText() const override { return statusText_; }
    int ProgressPosition() const override { return progressPosition_; }
    int ProgressMaximum() const override { return progressMaximum_; }
    OperationKind Operation() const override { return state_.operationKind; }

    TProgramFile& file_;
    TSerialUsbComms& comms_;
    TOperatorQuestions& ui_;
    TOperationObserver& observer_;
    TSubSystemSession* subSystem_ = nullptr;

    BootState state_;
    SubSystemInfo subSystemInfo_;
    TConnectedChip chip_;
    TOperationRequest request_;
    TLinkState linkState_;
    TOperationFacts facts_;
    bool running_ = false; // between a confirmed command and OperationEnded
    // Set the moment the outcome is decided; from then on nothing on the line is judged.
    std::optional<TOperationOutcome> outcome_;
    // Questions the operator has open mid-operation; a link lost meanwhile is told after them.
    int questionsOpen_ = 0;
    QString lostLink_;

    QTimer timer1_;
    int timer1Interval_ = kDefaultResponseMs;
    // The pause before a command is written; bytes arriving meanwhile are dropped.
    QTimer pauseTimer_;
    QElapsedTimer pauseClock_;
    int pauseMs_ = 0;
    QByteArray pendingCommand_;
    // Every other wait (after a drain, after the slave's boot mode, before closing).
    QTimer waitTimer_;
    QElapsedTimer waitClock_;
    int waitMs_ = 0;
    std::function<void()> afterWait_;

    QString statusText_;
    int progressPosition_ = 0;
    int progressMaximum_ = 0;
};
