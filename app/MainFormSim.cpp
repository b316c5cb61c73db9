// The main window's simulated card: with "Simulated card" as the port, every operation starts a
// card of its own, of the kind the loaded file is for and holding the file's image as a card
// in for service does, and ends it afterwards.
#include "app/MainForm.h"
#include "bootloader/BootLoader.h"
#include "comms/ComPortDlg.h"
#include "comms/SimLauncher.h"

#include <QLabel>
#include <QTimer>
#include <utility>

void TMainForm::ComPortMItemClick() {
    comPortDlg->exec();
    simulatedCardLabel->setVisible(comPortDlg->Choice().Simulated());
}

// The card starts without blocking the window, which stays locked meanwhile.
void TMainForm::StartSimulatedCard(OperationKind kind, TOperationRequest request) {
    std::vector<uint8_t> flash = programFile.image.bytes;
    QStringList arguments;
    if (prepareSimCard)
        prepareSimCard(flash, arguments);
    LockWindowForOperation();
    ShowStatusText(QStringLiteral("Starting the simulated card"));
    simCard_ = new TSimLauncher(this);
    connect(simCard_, &TSimLauncher::Ready, this, [this, kind, request](const QString& slavePath) mutable {
        ResetWindowAfterOperation();
        request.link.port.devicePath = slavePath;
        request.link.ignoreUsbPorts = true;
        // From the event loop, not from inside the simulator process's signal.
        QTimer::singleShot(0, this, [this, kind, request] { bootLoader->Run(kind, request); });
    });
    connect(simCard_, &TSimLauncher::Failed, this, [this](const QString& error) {
        ResetWindowAfterOperation();
        EndSimulatedCard();
        ShowMessageForm(mkError, error);
    });
    simCard_->Start(SimCardMode(programFile.image.layout, programFile.fileInfo.programMode), flash,
                    arguments);
}

void TMainForm::EndSimulatedCard() {
    if (simCard_ != nullptr)
        std::exchange(simCard_, nullptr)->Dismiss();
}
