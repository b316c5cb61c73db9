// The main window's file side: opening files, what a load turns on and off, the engineering
// functions (properties, hex viewer, checksum repairs) and the operation commands.
#include "app/MainForm.h"
#include "bootloader/BootLoader.h"
#include "bootloader/IdCodeDlg.h"
#include "comms/BaudRateDlg.h"
#include "comms/ComPortDlg.h"
#include "image/CalibDataDlg.h"
#include "image/Checksums.h"
#include "image/FlashInfoDlg.h"
#include "image/HexFileViewerDlg.h"
#include "operator/LoadReport.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

namespace {

// Green once repaired; red while it shows a stored value that does not match.
void SetRepairLabel(QLabel* label, const QString& text, bool repaired) {
    label->setText(text);
    // The colour goes into the label's own style sheet, so each call replaces whatever colour the
    // previous call gave it.
    label->setStyleSheet(repaired ? QStringLiteral("color: #008000") : QStringLiteral("color: #c00000"));
}

bool HasCalibrationArea(const ProductInfo& info) {
    // All four must hold: the file is flash-aware, it has at least one skip area, skip1Calib is
    // set and calibLength is above zero. MenuItemPcFlashInfoClick applies an accepted edit only
    // then.
    return info.flashAware && info.qtySkipAreas > 0 && info.skip1Calib && info.calibLength > 0;
}

// The one local file of a drop when it is firmware: a HEX file, or a name the loader takes as a
// raw image ("bin" at the end); empty for anything else.
QString DroppedFirmware(const QMimeData* mime) {
    // A drop of several files, of a URL that is not a local file, or of no URLs at all yields an
    // empty path, which both dragEnterEvent and dropEvent treat as a refusal.
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1 ||
        !mime->urls().first().isLocalFile())
        return {};
    const QString path = mime->urls().first().toLocalFile();
    const QString name = QFileInfo(path).fileName();
    // Example: "Board.HEX" passes the case-insensitive test. "image.bin" and "image_bin" pass the
    // second test, but "IMAGE.BIN" does not, because that test is case-sensitive and needs no dot.
    const bool firmware = name.endsWith(QStringLiteral(".hex"), Qt::CaseInsensitive) ||
                          name.endsWith(QStringLiteral("bin"), Qt::CaseSensitive);
    // A directory whose name looks like a firmware file is refused by the isFile check.
    return firmware && QFileInfo(path).isFile() ? path : QString();
}

} // namespace

void TMainForm::OpenProgramFile(const QString& fileName) {
    const QFileInfo file(fileName);
    // The bold label takes the name before loading, so it shows the file even when the load fails.
    boldFileNameLabel->setText(file.fileName());
    // Listed before loading, so a file that fails to load can still be picked again.
    mruf->Add(fileName);
    // Everything the previous image turned on goes off first, so a failed load leaves no
    // programming action, repair button or hex view available for the old image.
    ResetImageDependentState();
    // Opening from the menu, by a drop or from the recent list clears idGiven before calling here,
    // so those opens pass no ID code.
    std::optional<TIdCode> commandLineId;
    if (commandLine.idGiven)
        commandLineId = commandLine.idBytes;
    // The load's messages reach the operator before ShowLoadResult reads the new status from
    // programFile.
    TellLoadMessages(programFile.OpenProgramFile(fileName, commandLineId).messages, *this);
    ShowLoadResult();
    // The picture's tooltip shows the file's folder, while the label above shows only its name.
    filePicture->setToolTip(file.absolutePath());
}

void TMainForm::ResetImageDependentState() {
    SetProgrammingActions(false);
    pageVerifyMItem->setChecked(false);
    // UpdateEngineerControls reads these flags, so they must be false before ShowLoadResult sets
    // them again for the new image.
    imageAnalysed_ = false;
    checksumRepaired_ = false;
    calChecksumRepaired_ = false;
    // Only UpdateEngineerControls or a repair shows these again.
    for (QWidget* w : std::initializer_list<QWidget*>{checkSumLabel, calChecksumLabel, fixChecksumButton,
                                                      fixCalChecksumButton})
        w->hide();
    menuItemHexFile->setEnabled(false);
    menuItemPcFlashInfo->setEnabled(false);
}

void TMainForm::ShowLoadResult() {
    const LoadStatus status = programFile.image.status;
    // Three statuses count as analysed: lsOk, lsNoProductInfo and lsChecksumMismatch. Any other
    // status leaves the hex and properties items disabled and the dialogs holding what they had.
    imageAnalysed_ = status == lsOk || status == lsNoProductInfo || status == lsChecksumMismatch;
    if (imageAnalysed_) {
        flashInfoDlg->SetFileRecord(programFile.fileInfo);
        idCodeDlg->Fill(programFile.idCodeInUse);
    }
    // Whether programming is offered comes from programmingActionsOn, which the load sets; the
    // status above decides only what counts as analysed.
    SetProgrammingActions(programFile.programmingActionsOn);
    pageVerifyMItem->setChecked(programFile.pageVerify);
    UpdateEngineerControls();
}

void TMainForm::SetProgrammingActions(bool on) {
    actionMenu->setEnabled(on);
    programToolButton->setVisible(on);
    separatorToolButton->setVisible(on);
    // Erase and Read need both a usable image and engineering mode, while Program needs only the
    // image.
    eraseToolButton->setVisible(on && engineerMode_);
    readChipToolButton->setVisible(on && engineerMode_);
}

void TMainForm::SetEngineerMode(bool on) {
    // While an operation holds the window, a mode change is ignored entirely, flag included.
    if (locked_)
        return;
    engineerMode_ = on;
    // Reapplied with the current image's setting, so Erase and Read follow the new mode at once.
    SetProgrammingActions(programFile.programmingActionsOn);
    UpdateEngineerControls();
}

// In engineering mode the window also shows the View menu, the hidden options, the Erase and
// Read buttons, and a checksum that does not match with its repair button.
void TMainForm::UpdateEngineerControls() {
    viewMenu->menuAction()->setVisible(engineerMode_);
    menuItemHexFile->setEnabled(imageAnalysed_);
    menuItemPcFlashInfo->setEnabled(imageAnalysed_);
    pageVerifyMItem->setVisible(engineerMode_);
    ignoreUsbMItem->setVisible(engineerMode_);

    const ProductInfo& info = programFile.fileInfo;
    // Nothing is offered for repair unless the image was analysed and CanRepair agrees.
    const bool repairable = imageAnalysed_ && programFile.CanRepair();
    // Example: a stored 1234 against a computed 1240 counts as wrong, so in engineering mode the
    // red label and the repair button appear.
    const bool fileWrong = repairable && info.checksum != programFile.computedFileChecksum;
    const bool calWrong = repairable && CalibChecksumWrong(info);
    fixChecksumButton->setVisible(engineerMode_ && fileWrong);
    fixCalChecksumButton->setVisible(engineerMode_ && calWrong);
    // A label that shows a repair stays; one that shows a wrong stored value goes with the mode.
    if (!checksumRepaired_) {
        SetRepairLabel(checkSumLabel, QStringLiteral("File Checksum = %1").arg(info.checksum), false);
        checkSumLabel->setVisible(engineerMode_ && fileWrong);
    }
    if (!calChecksumRepaired_) {
        // StoredCalibChecksum gives the value kept in the file, which the red label shows;
        // ShowCalibrationRepaired shows the computed one instead.
        SetRepairLabel(calChecksumLabel, QStringLiteral("Calib Checksum = %1").arg(StoredCalibChecksum(info)),
                       false);
        calChecksumLabel->setVisible(engineerMode_ && calWrong);
    }
}

void TMainForm::MenuItemOpenClick() {
    if (locked_)
        return;
    // An empty name leaves the current image and all its state untouched.
    const QString fileName = askOpenFileName();
    if (fileName.isEmpty())
        return;
    // A file chosen by hand loads without the command line's ID code, and later operations send
    // none either.
    commandLine.idGiven = false;
    OpenProgramFile(fileName);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting only what the drop would load makes the cursor show refusal otherwise, and always
    // while locked.
    if (!locked_ && !DroppedFirmware(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QString fileName = DroppedFirmware(event->mimeData());
    // Both checks are repeated here rather than relied on from dragEnterEvent, so a refused drop
    // loads nothing.
    if (locked_ || fileName.isEmpty())
        return;
    event->acceptProposedAction();
    commandLine.idGiven = false;
    OpenProgramFile(fileName);
}

void TMainForm::MenuItemMRUFClick(QAction* item) {
    if (locked_)
        return;
    const QString path = TMruf::NameOfItem(item);
    // A path that has gone since the list was loaded gives an error but stays listed; Load drops
    // it only when the list is next loaded.
    if (!QFileInfo::exists(path)) {
        ShowMessageForm(mkError, QStringLiteral("File does not exist"));
        return;
    }
    commandLine.idGiven = false;
    OpenProgramFile(path);
}

void TMainForm::FixChecksumButtonClick() {
    // When FixChecksum returns false, the label, the button and the actions stay as they were.
    if (locked_ || !programFile.FixChecksum())
        return;
    ShowFileChecksumRepaired();
    // A repair can change whether programming is offered and the page-verify setting, so both are
    // read back from programFile afterwards.
    SetProgrammingActions(programFile.programmingActionsOn);
    pageVerifyMItem->setChecked(programFile.pageVerify);
}

void TMainForm::FixCalChecksumButtonClick() {
    if (locked_)
        return;
    // Kept from before the repair, so that ShowCalibrationRepaired can tell whether the file
    // checksum was rewritten too.
    const uint32_t fileChecksum = programFile.fileInfo.checksum;
    const TRepairResult repair = programFile.FixCalChecksum();
    // The repair's messages are shown whether it succeeded or not.
    TellLoadMessages(repair.messages, *this);
    if (repair.done) {
        ShowCalibrationRepaired(fileChecksum);
        // Only the calibration part of the properties dialog is refreshed.
        flashInfoDlg->SetFileCalibration(programFile.fileInfo);
    }
    SetProgrammingActions(programFile.programmingActionsOn);
    pageVerifyMItem->setChecked(programFile.pageVerify);
}

void TMainForm::ShowFileChecksumRepaired() {
    // With checksumRepaired_ set, UpdateEngineerControls no longer turns this label red or hides
    // it on a mode change.
    checksumRepaired_ = true;
    SetRepairLabel(checkSumLabel, QStringLiteral("File Checksum = %1").arg(programFile.fileInfo.checksum),
                   true);
    checkSumLabel->show();
    fixChecksumButton->hide();
    // The properties dialog gets the new stored checksum so that it agrees with the label.
    flashInfoDlg->SetFileChecksum(programFile.fileInfo.checksum);
}

// The calibration reached the image; the file checksum followed it when it was right.
void TMainForm::ShowCalibrationRepaired(uint32_t fileChecksumBefore) {
    calChecksumRepaired_ = true;
    // The green label shows the calibration checksum computed from the updated information.
    SetRepairLabel(calChecksumLabel,
                   QStringLiteral("Calib Checksum = %1").arg(ComputeCalibChecksum(programFile.fileInfo)),
                   true);
    calChecksumLabel->show();
    fixCalChecksumButton->hide();
    // Example: 0x1000 before and 0x1004 after means the repair rewrote the file checksum, so that
    // label turns green too; equal values leave it as it was.
    if (programFile.fileInfo.checksum != fileChecksumBefore)
        ShowFileChecksumRepaired();
}

void TMainForm::MenuItemPcFlashInfoClick() {
    // The edit is taken only when the dialog is accepted and the image has a calibration area;
    // otherwise nothing changes.
    if (flashInfoDlg->exec() != QDialog::Accepted || !HasCalibrationArea(programFile.fileInfo))
        return;
    // The dialog writes into a copy, so programFile.fileInfo stays unchanged until
    // ApplyCalibrationEdit decides.
    ProductInfo accepted = programFile.fileInfo;
    flashInfoDlg->GetAcceptedCalibration(accepted);
    const uint32_t fileChecksum = programFile.fileInfo.checksum;
    const TRepairResult repair = programFile.ApplyCalibrationEdit(accepted);
    TellLoadMessages(repair.messages, *this);
    if (repair.done) {
        // The calibration data dialog receives the new record as both of its arguments.
        const CalibRecord calib = CalibOf(programFile.fileInfo);
        calibDataDlg->SetFileData(calib, calib);
        flashInfoDlg->SetFileRecord(programFile.fileInfo);
        ShowCalibrationRepaired(fileChecksum);
    } else {
        // Not applied: the dialog goes back to what the image holds.
        flashInfoDlg->SetFileCalibration(programFile.fileInfo);
    }
    // Actions and page verify are read back in both branches, since a failed edit may still have
    // changed them.
    SetProgrammingActions(programFile.programmingActionsOn);
    pageVerifyMItem->setChecked(programFile.pageVerify);
}

void TMainForm::MenuItemHexFileClick() {
    // Reachable only after an analysed load, because the menu item is enabled only then.
    hexFileViewerDlg->exec();
}

// The dialogs' port and speed, the menus' options and the command line's ID code.
TOperationRequest TMainForm::CurrentRequest() const {
    // Built anew for each operation, so a port, speed or option changed between jobs takes effect
    // at the next one.
    TOperationRequest request;
    request.link.port = comPortDlg->Choice();
    request.link.baudIndex = baudRateDlg->SpeedIndex();
    request.link.ignoreUsbPorts = ignoreUsbMItem->isChecked();
    // The command-line ID goes along only while idGiven is still set; opening any file another way
    // clears it.
    if (commandLine.idGiven)
        request.commandLineId = commandLine.idBytes;
    request.showBootVersion = showBootVersionMItem->isChecked();
    request.useRecoveryIdCode = idCodeMItem->isChecked();
    return request;
}

void TMainForm::RunOperation(OperationKind kind) {
    // Nothing runs while locked or when the loaded file turned programming off, whichever button
    // or menu called.
    if (locked_ || !programFile.programmingActionsOn)
        return;
    jobKind_ = kind;
    // Kind, start time and a cleared last message are recorded before starting, for WriteJobRecord
    // when the job ends.
    jobStarted_ = QDateTime::currentDateTime();
    lastMessage_.clear();
    const TOperationRequest request = CurrentRequest();
    // A simulated port starts a card first; bootLoader->Run follows only once the card reports
    // ready with its device path.
    if (request.link.port.Simulated()) {
        StartSimulatedCard(kind, request);
        return;
    }
    bootLoader->Run(kind, request);
}

// Each tool button only names its operation; RunOperation makes every check.
void TMainForm::ProgramToolButtonClick() {
    RunOperation(okProgram);
}

void TMainForm::EraseToolButtonClick() {
    RunOperation(okErase);
}

void TMainForm::ReadChipToolButtonClick() {
    RunOperation(okReadInfo);
}
