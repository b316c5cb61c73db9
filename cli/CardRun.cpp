/*
 * Builds, for one card, the link options from the port argument, the port objects and the engine,
 * plus a simulated card when the port is "sim". It then runs the operation and records how it
 * ended. Prepare must run before Start, because it fills link_ and makes boot_, which Start uses.
 * Finish is reached either from the engine's OperationEnded signal or directly when the simulated
 * card fails to start. Once end_ is set, later Finish and Start calls return at once, so Ended is
 * emitted a single time.
 */
#include "cli/CardRun.h"

#include "comms/FtdiDeviceLayer.h"
#include "comms/SerialPortBackend.h"
#include "comms/SerialUsbComms.h"
#include "comms/UsbAdapterSearch.h"
#include "comms/UsbPortBackend.h"

TCardRun::TCardRun(OperationKind kind, const TProgramFile& file, const TPortArgument& port,
                   const TLinkOptions& link)
    : kind_(kind), file_(file), port_(port), link_(link) {}

TCardRun::~TCardRun() = default;

void TCardRun::Prepare() {
    switch (port_.kind) {
    case TPortArgumentKind::Default:
        break;
    case TPortArgumentKind::Usb:
        link_.usbOnly = true;
        link_.usbLocation = port_.usbLocation;
        break;
    case TPortArgumentKind::Sim:
    case TPortArgumentKind::Path:
        // For a "sim" port this path is replaced by the simulator's slave path once it starts,
        // below.
        link_.port.devicePath = port_.path;
        link_.ignoreUsbPorts = true;
        break;
    case TPortArgumentKind::Com:
        // A stored device path would be opened instead of the number.
        link_.port = {port_.comNumber, QString()};
        link_.ignoreUsbPorts = true;
        break;
    }
    // The adapter library is only touched when the adapter may be used.
    if (!link_.ignoreUsbPorts) {
        // When USB ports are ignored, usbPort_ stays null and the comms object gets a null USB
        // backend.
        usbLayer_ = std::make_unique<TFtdiDeviceLayer>(kKitVendorId, kKitProductId);
        usbPort_ = std::make_unique<TUsbPortBackend>(*usbLayer_, ui);
    }
    serialPort_ = std::make_unique<TSerialPortBackend>();
    comms_ = std::make_unique<TSerialUsbComms>(serialPort_.get(), usbPort_.get());
    boot_ = std::make_unique<TBootLoader>(file_, *comms_, ui, ui);
    // The step number is turned into its table name for the operator's event stream.
    connect(boot_.get(), &TBootLoader::StepEntered, this, [this](int step) {
        ui.Emit({{"type", "step"}, {"step", step}, {"name", QString::fromLatin1(StepRow(step)->name)}});
    });
    connect(boot_.get(), &TBootLoader::OperationEnded, this, &TCardRun::Finish);
    if (port_.kind != TPortArgumentKind::Sim)
        return;
    QString error;
    // The simulated card already runs this firmware, as a card in for service does.
    if (sim_.StartAndWait(port_.simMode, file_.image.bytes, error)) {
        link_.port.devicePath = sim_.SlavePath();
        return;
    }
    // The start time is set here so the job end carries both times, although Start never ran.
    started_ = QDateTime::currentDateTime();
    ui.ShowMessageForm(mkError, error);
    Finish(TOperationOutcome::LinkError);
}

void TCardRun::Start(TOperationRequest request) {
    // A card that ended during Prepare, such as one whose simulator would not start, is not run.
    if (HasEnded())
        return;
    // A sub-system card takes blocks whose size depends on the protocol it turns out to speak.
    if (file_.image.layout == mlSubSystem)
        ui.ShowProgressOnStderr(QStringLiteral("block"), 0);
    else
        ui.ShowProgressOnStderr(QStringLiteral("page"), kPageSize);
    // The request always carries this card's link options, whatever the caller put in it.
    request.link = link_;
    started_ = QDateTime::currentDateTime();
    boot_->Run(kind_, request);
}

void TCardRun::ClosePort() {
    if (comms_)
        comms_->SelectPort(pkNone);
}

void TCardRun::Finish(TOperationOutcome outcome) {
    if (HasEnded())
        return;
    TJobEnd end;
    end.kind = kind_;
    end.outcome = outcome;
    end.started = started_;
    end.ended = QDateTime::currentDateTime();
    end.lastMessage = ui.lastMessage;
    end.simulatedCard = port_.kind == TPortArgumentKind::Sim;
    end_ = end;
    emit Ended();
}
