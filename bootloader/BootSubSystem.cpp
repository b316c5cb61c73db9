// This engine as the sub-system engine's host: the response timer, the card's verdict and the
// two endings the sub-system session has beyond the completions.
#include "bootloader/BootLoader.h"
#include "comms/SerialUsbComms.h"
#include "image/ProgramFile.h"

bool TBootLoader::PortReady() const {
    return state_.portReady && comms_.Open();
}

void TBootLoader::StartResponseTimer(int ms) {
    timer1Interval_ = ms;
    StartTimer1();
}

void TBootLoader::StopResponseTimer() {
    timer1_.stop();
}

bool TBootLoader::CheckConnectedCard(const TPage& chipPage, CompatResult& verdict) {
    chip_.chipPage = chipPage;
    const bool goOn = ::CheckConnectedProduct(file_.fileInfo, file_.image.layout, state_.keepCalibration,
                                              state_.operationKind, chip_, ui_);
    state_.compatResult = chip_.compatResult;
    verdict = chip_.compatResult;
    return goOn;
}

void TBootLoader::EndRefused() {
    ResetWindowAfterOperation();
    EndOperation(TOperationOutcome::Refused);
}

void TBootLoader::FailOperation(const QString& text) {
    timer1_.stop();
    SetStatusText(QStringLiteral("FAILED"));
    ui_.ShowMessageForm(mkError, text);
    ResetWindowAfterOperation();
    EndOperation(TOperationOutcome::Failed);
}
