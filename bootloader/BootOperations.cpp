// The program, erase and read operations from their commands to their completion, and the
// window state the protocol drives (status text, progress, title, lock and reset).
#include "bootloader/BootLoader.h"
#include "comms/SerialUsbComms.h"
#include "image/ProgramFile.h"
#include "subsystem/Vestrin.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Restarts timer for what is left of ms when it fired early, so every pause is a minimum.
bool FiredEarly(QTimer& timer, const QElapsedTimer& clock, int ms) {
    // Example: a 50 ms pause whose timer fires after 48 ms leaves 2, so the timer is restarted for
    // 2 ms and the caller does nothing yet; at 50 ms or more it returns false and the caller acts.
    const qint64 left = ms - clock.elapsed();
    if (left <= 0)
        return false;
    timer.start(static_cast<int>(left));
    return true;
}

} // namespace

TIdCode RecoveryIdCode(int which) {
    TIdCode code;
    // Choice 2 fills every byte with 0x00; any other value, 1 included, fills every byte with
    // 0xFF.
    code.fill(which == 2 ? kRecoveryIdFill2 : kRecoveryIdFill1);
    return code;
}

TBootLoader::TBootLoader(TProgramFile& file, TSerialUsbComms& comms, TOperatorQuestions& ui,
                         TOperationObserver& observer, QObject* parent)
    : QObject(parent), file_(file), comms_(comms), ui_(ui), observer_(observer) {
    // Each of the three timers fires once per start, so every response time, pause and wait is
    // armed explicitly for one interval.
    for (QTimer* t : {&timer1_, &pauseTimer_, &waitTimer_}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&timer1_, &QTimer::timeout, this, &TBootLoader::Timer1Timer);
    // The held command is written only once the full pauseMs_ has passed on pauseClock_.
    connect(&pauseTimer_, &QTimer::timeout, this, [this] {
        if (!FiredEarly(pauseTimer_, pauseClock_, pauseMs_))
            WriteCommand();
    });
    // The default sub-system engine is parented to this object, so it is destroyed with it.
    subSystem_ = new TVestrin(comms_, file_.image, observer_, *this, this);
    // From here on, the port's data, buffer and link-lost events come to this engine; the
    // destructor detaches it again, so the port never calls a destroyed listener.
    comms_.SetListener(this);
    connect(&waitTimer_, &QTimer::timeout, this, [this] {
        if (FiredEarly(waitTimer_, waitClock_, waitMs_))
            return;
        // std::exchange clears afterWait_ before the continuation runs, so a continuation that
        // calls Wait again keeps the new one it installs.
        if (const std::function<void()> then = std::exchange(afterWait_, nullptr))
            then();
    });
}

TBootLoader::~TBootLoader() {
    comms_.SetListener(nullptr);
}

void TBootLoader::Run(OperationKind kind, const TOperationRequest& request) {
    // A command given while another runs is ignored: no question is asked and OperationEnded is
    // not emitted.
    if (running_)
        return;
    // Facts and link state are cleared before the question, so a declined command reports an empty
    // record rather than the previous operation's.
    facts_ = TOperationFacts{};
    linkState_ = TLinkState{};
    // The Erase and Read commands set the kind before they ask; Program only once confirmed.
    if (kind != okProgram)
        state_.operationKind = kind;
    QString question;
    switch (kind) {
    case okProgram:
        question = QStringLiteral("Please ensure a full backup of the system is available as the "
                                  "configuration data will be erased.\n\n"
                                  "Do you want to continue to FLASH program?");
        break;
    case okErase:
        question = QStringLiteral("Are you sure you want to erase this CPU ?");
        break;
    case okReadInfo:
        question = QStringLiteral("Are you sure you want to read this CPU ?");
        break;
    }
    if (!ui_.ConfirmYesNo(question)) {
        // Emitted directly because running_ was never set, and EndOperation would emit nothing.
        emit OperationEnded(TOperationOutcome::Refused);
        return;
    }
    if (kind == okProgram) {
        // An image that asks to skip the first calibration makes the later compatibility check run
        // with keepCalibration set.
        if (file_.fileInfo.skip1Calib)
            state_.keepCalibration = true;
        state_.operationKind = okProgram;
    }
    request_ = request;
    StartOperation();
}

void TBootLoader::StartOperation() {
    // StartOperation resets the per-operation state below, which must not happen while an
    // operation is running.
    if (running_)
        return;
    running_ = true;
    outcome_.reset();
    lostLink_.clear();
    questionsOpen_ = 0;
    // Each operation has its own retry budget: one that used it up must not fail the next.
    state_.retryCount = 0;
    state_.expectedLength = 0;
    // Only an image that loaded cleanly may reach a chip.
    if (!file_.programmingActionsOn) {
        Settle(TOperationOutcome::Refused);
        EndOperation();
        return;
    }
    const ProductInfo& info = file_.fileInfo;
    // Program modes 1 and 2 go through the base card; products 40 and 41 preset sub-system 1, and
    // product 70 presets sub-system 2, as found and selected.
    state_.viaBaseCard = info.programMode == 1 || info.programMode == 2;
    if (state_.viaBaseCard) {
        const auto preset = [this](uint8_t number) {
            subSystemInfo_.found = true;
            subSystemInfo_.firstNumber = number;
            subSystemInfo_.count = 1;
            subSystemInfo_.selected = number;
        };
        if (info.productCode == 40 || info.productCode == 41)
            preset(1);
        else if (info.productCode == 70)
            preset(2);
    }
    // On failure OpenLink has already settled and ended the operation itself.
    if (!OpenLink())
        return;
    // Once the session engine starts, its own replies and timeouts carry a sub-system image's
    // operation from here.
    if (file_.image.layout == mlSubSystem) {
        if (subSystem_ != nullptr && subSystem_->StartSession())
            return;
        // Nothing was sent (no engine, or an image too short for a session).
        Settle(TOperationOutcome::Refused);
        // The port is already open at this point, so the window reset also closes it.
        ResetWindowAfterOperation();
        EndOperation();
        return;
    }
    BeginBootSequence();
}

// Decides the interface and opens the port; false when the operation cannot start.
bool TBootLoader::OpenLink() {
    const TLinkOptions& link = request_.link;
    linkState_ = TLinkState{};
    const ProductInfo& info = file_.fileInfo;
    // USB ports are skipped only when asked to and not in USB-only mode, which needs them.
    if (!DetectInterface(comms_, ui_, info, state_.viaBaseCard, link.ignoreUsbPorts && !link.usbOnly,
                         linkState_, link.usbLocation)) {
        Settle(TOperationOutcome::LinkError);
        EndOperation();
        return false;
    }
    // Detection can succeed on another interface; in USB-only mode, anything but USB is a link
    // error, and since no port is open yet there is no window reset.
    if (link.usbOnly && linkState_.interfaceKind != ikUsb) {
        Settle(TOperationOutcome::LinkError);
        ui_.ShowMessageForm(mkError, QStringLiteral("USB Connection Failed"));
        EndOperation();
        return false;
    }
    observer_.ClearBootVersionLabel();
    // Both the target's port settings and the actual open must succeed; && skips Open when the
    // settings fail.
    state_.portReady =
        OpenTargetPort(comms_, ui_, link.port, file_.image.layout, state_.viaBaseCard, linkState_) &&
        comms_.Open();
    if (!state_.portReady) {
        Settle(TOperationOutcome::LinkError);
        ui_.ShowMessageForm(mkError, QStringLiteral("Cannot set PC COM port"));
        ResetWindowAfterOperation();
        EndOperation();
        return false;
    }
    return true;
}

int TBootLoader::BootBaudIndex() const {
    constexpr int kUsbRow = 2;
    // Example: on a serial link, baud index 5 is clamped to 2 and -1 to 0; a USB link always uses
    // row 2 of BaudTable.
    return linkState_.interfaceKind == ikUsb ? kUsbRow : std::clamp(request_.link.baudIndex, 0, kUsbRow);
}

void TBootLoader::BeginBootSequence() {
    // Progress restarts at 0 of 6 for the handshake steps.
    SetProgress(0, 6);
    state_.bootPromptShown = false;
    state_.bootPromptAborted = false;
    // The port is open while these are answered: whatever arrives meanwhile answers nothing.
    BeginQuestion();
    const bool confirmed =
        file_.fileInfo.programMode != 0 || ui_.ShowDeviceModePrompt(file_.fileInfo.pcbNo, true);
    if (EndedWhileAsking())
        return;
    if (!confirmed) {
        // Nothing was locked or sent; the port opened for the operation is closed again.
        Settle(TOperationOutcome::Refused);
        ResetWindowAfterOperation();
        EndOperation();
        return;
    }
    BeginQuestion();
    // The ID-code choice gets its own question bracket, since the recovery-code selection may open
    // a dialog while the port is live.
    ChooseIdCodeInUse();
    if (EndedWhileAsking())
        return;
    // The window is locked only after both questions, so a refusal or a lost link during them
    // leaves it unlocked.
    observer_.StartAnimation(state_.operationKind == okErase ? TAnimation::Erase : TAnimation::Program);
    observer_.LockWindowForOperation();
    SetProgress(0, progressMaximum_);
    state_.syncCount = 1;
    // Base-card links begin by interrogating the base card; direct links begin with the
    // communication set-up step.
    EnterStep(state_.viaBaseCard ? stInterrogateBaseCard : stInitComms);
}

void TBootLoader::ChooseIdCodeInUse() {
    // Starting from the image's code keeps a choice from an earlier operation from carrying over;
    // a command-line ID then wins without any question.
    file_.idCodeInUse = file_.imageIdCode;
    if (request_.commandLineId) {
        file_.idCodeInUse = *request_.commandLineId;
        return;
    }
    if (!request_.useRecoveryIdCode)
        return;
    // A cancelled selection, or any choice other than the two recovery codes, keeps the image's
    // code.
    if (const std::optional<TIdCodeChoice> choice = ui_.ShowIdCodeSelection()) {
        if (*choice == TIdCodeChoice::Recovery2)
            file_.idCodeInUse = RecoveryIdCode(2);
        else if (*choice == TIdCodeChoice::Recovery1)
            file_.idCodeInUse = RecoveryIdCode(1);
    }
}

bool TBootLoader::DeviceSetByOperator() const {
    const uint8_t mode = file_.fileInfo.programMode;
    // True for mode 0 always, for mode 1 unless the base card's list set flag bit 1, and never for
    // other modes.
    return mode == 0 || (mode == 1 && !subSystemInfo_.flagBit1);
}

void TBootLoader::ShowStepName() {
    const TStepRow* row = StepRow(state_.step);
    // A step whose row is unknown or hidden leaves the previous status text in place.
    if (row != nullptr && row->show)
        SetStatusText(QString::fromLatin1(row->name));
}

void TBootLoader::MarkStatus(const QString& word) {
    ShowStepName();
    // On a shown step this gives the step's name followed by the word; on a hidden step the word
    // is appended to whatever text was already showing.
    SetStatusText(statusText_ + QLatin1Char(' ') + word);
}

void TBootLoader::SetStatusText(const QString& text) {
    statusText_ = text;
    observer_.ShowStatusText(text);
}

void TBootLoader::SetProgress(int position, int maximum) {
    progressPosition_ = position;
    progressMaximum_ = maximum;
    observer_.ShowProgress(position, maximum);
}

void TBootLoader::UpdateTitle() {
    // Halves round to even, as the default floating-point rounding does.
    const int pct = progressMaximum_ > 0
                        ? static_cast<int>(std::nearbyint(100.0 * progressPosition_ / progressMaximum_))
                        : 0;
    // Example: 3 of 8 gives 37.5, shown as 38; 1 of 8 gives 12.5, shown as 12; with no maximum the
    // title shows 0.
    observer_.ShowTitleProgress(pct);
}
