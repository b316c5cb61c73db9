// One card of a chip operation run from the command line: its own copy of the file (the engine
// sets the ID code in use and may carry the card's calibration into it), its simulated card
// when it is one, its port objects and its engine. Several run side by side on one event loop.
#pragma once

#include "bootloader/BootLoader.h"
#include "cli/PortArgument.h"
#include "cli/TerminalUi.h"
#include "comms/SimLauncher.h"
#include "image/ProgramFile.h"
#include "joblog/JobRecord.h"

#include <QDateTime>
#include <QObject>
#include <memory>
#include <optional>

class TFtdiDeviceLayer;
class TSerialPortBackend;
class TSerialUsbComms;
class TUsbPortBackend;

class TCardRun : public QObject {
    Q_OBJECT
public:
    // link: the stored link options, which the port given replaces.
    TCardRun(OperationKind kind, const TProgramFile& file, const TPortArgument& port,
             const TLinkOptions& link);
    ~TCardRun() override;

    // How this card talks to the operator; set up before Prepare.
    TTerminalUi ui;

    // Makes the port objects and the engine and starts the simulated card of a "sim" port; a
    // simulated card that would not start is told and ends the card at once.
    void Prepare();
    // Runs the operation on the card; Ended follows, from the event loop or at once.
    void Start(TOperationRequest request);
    // Closes the port, so that the card (or a simulated one) sees the session end.
    void ClosePort();

    bool HasEnded() const { return end_.has_value(); }
    TOperationOutcome Outcome() const { return end_ ? end_->outcome : TOperationOutcome::Failed; }
    // The ending as the job record wants it; kind, outcome, times and the last message.
    const std::optional<TJobEnd>& End() const { return end_; }
    const TProgramFile& File() const { return file_; }
    // Made by Prepare.
    const TBootLoader& Engine() const { return *boot_; }

signals:
    void Ended();

private:
    void Finish(TOperationOutcome outcome);

    OperationKind kind_;
    TProgramFile file_;
    TPortArgument port_;
    TLinkOptions link_;
    TSimLauncher sim_;
    std::unique_ptr<TFtdiDeviceLayer> usbLayer_;
    std::unique_ptr<TUsbPortBackend> usbPort_;
    std::unique_ptr<TSerialPortBackend> serialPort_;
    std::unique_ptr<TSerialUsbComms> comms_;
    std::unique_ptr<TBootLoader> boot_; // last, so that it goes first

    QDateTime started_;
    std::optional<TJobEnd> end_;
};
