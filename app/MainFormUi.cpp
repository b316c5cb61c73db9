// The main window as the operator interface: messages, questions, instructions, status,
// progress, animations, and the window's lock during an operation.
#include "app/Animate.h"
#include "app/MainForm.h"
#include "app/MessageForm.h"
#include "app/UserFlashDlg.h"
#include "bootloader/SimpleIdCodeDlg.h"
#include "comms/SelectPortDlg.h"
#include "image/FlashInfoDlg.h"
#include "subsystem/SubSystemSelectDlg.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QToolButton>

namespace {
// The program's caption, used for plain messages and restored as the window title after each
// operation.
const QString kCaption = QStringLiteral("Flash Programmer");
} // namespace

void TMainForm::ShowMessageForm(TMessageKind kind, const QString& text) {
    // Each message shown this way becomes the last message, which the job log records for the job
    // in progress.
    lastMessage_ = text;
    messageForm->ShowMessageForm(kind, text);
    messageForm->exec();
}

void TMainForm::ShowPlainMessage(const QString& text) {
    lastMessage_ = text;
    QMessageBox box(QMessageBox::NoIcon, kCaption, text, QMessageBox::Ok, this);
    box.exec();
}

bool TMainForm::ShowCaptionBox(const QString& text, const QString& caption, TBoxButtons buttons) {
    lastMessage_ = text;
    // TBoxButtons::Ok gives a lone OK button and OkCancel adds Cancel; anything but OK, such as
    // closing the box, returns false.
    QMessageBox box(QMessageBox::NoIcon, caption, text,
                    buttons == TBoxButtons::Ok ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    return box.exec() == QMessageBox::Ok;
}

// Only the chip's information is used: it goes to the properties dialog, which then opens as if
// chosen from the menu, so an accepted calibration edit is applied there too.
void TMainForm::ShowChipInfo(const ProductInfo&, const ProductInfo& chipInfo) {
    flashInfoDlg->SetChipRecord(chipInfo);
    MenuItemPcFlashInfoClick();
}

bool TMainForm::ConfirmYesNo(const QString& text) {
    // Unlike the message functions, a confirmation does not change lastMessage_.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    return box.exec() == QMessageBox::Yes;
}

bool TMainForm::ShowInstructionDialog(const TInstruction& in) {
    userFlashDlg->PrepareInstructions(in);
    // True only when OK closed the dialog; CloseInstructionPrompt ends it with a rejection
    // instead.
    return userFlashDlg->exec() == QDialog::Accepted;
}

void TMainForm::CloseInstructionPrompt() {
    userFlashDlg->CloseFromOutside();
}

bool TMainForm::ShowSubSystemSelect(const SubSystemInfo& info, int& index) {
    return subSystemSelectDlg->Choose(info, index);
}

std::optional<TIdCodeChoice> TMainForm::ShowIdCodeSelection() {
    return simpleIdCodeDlg->Choose();
}

std::optional<int32_t> TMainForm::ShowSelectPort(const QList<int32_t>& presentPorts) {
    TSelectPortDlg dialog(presentPorts, this);
    return dialog.Choose();
}

void TMainForm::ShowStatusText(const QString& text) {
    statusLabel->setText(text);
}

void TMainForm::ShowProgress(int position, int maximum) {
    // A maximum of 0 would turn the bar into a busy indicator.
    progressBar->setRange(0, std::max(maximum, 1));
    // Example: position 150 with maximum 100 shows 100, and position 5 with maximum 0 shows a full
    // bar of 1.
    progressBar->setValue(std::clamp(position, 0, std::max(maximum, 1)));
}

void TMainForm::ShowBootVersionLabel(const QString& text) {
    bootModeLabel->setText(text);
    bootModeLabel->show();
}

void TMainForm::ClearBootVersionLabel() {
    // The label is only emptied, not hidden, so it keeps its place once shown.
    bootModeLabel->clear();
}

void TMainForm::StartAnimation(TAnimation which) {
    // Any value other than Program selects the erase animation.
    TAnimate* animate = which == TAnimation::Program ? programAnimate : eraseAnimate;
    animate->show();
    animate->Play();
}

void TMainForm::StopAnimation(TAnimation which) {
    TAnimate* animate = which == TAnimation::Program ? programAnimate : eraseAnimate;
    animate->Stop();
    animate->hide();
}

void TMainForm::SetMenusEnabled(bool on) {
    // The menu itself, not its title action: a hidden menu's action always reads as disabled.
    for (QMenu* menu : {fileMenu, actionMenu, optionsMenu, viewMenu, helpMenu})
        menu->setEnabled(on);
}

void TMainForm::LockWindowForOperation() {
    // The wait cursor is pushed only on the first lock, so the single restore in
    // ResetWindowAfterOperation or CloseProgram balances it even when locked twice.
    if (!locked_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    locked_ = true;
    for (QAction* button : {fileOpenToolButton, programToolButton, eraseToolButton, readChipToolButton})
        button->setEnabled(false);
    // The repair buttons go grey as well, although their handlers also check locked_.
    fixChecksumButton->setEnabled(false);
    fixCalChecksumButton->setEnabled(false);
    SetMenusEnabled(false);
}

void TMainForm::ResetWindowAfterOperation() {
    for (QAction* button : {fileOpenToolButton, programToolButton, eraseToolButton, readChipToolButton})
        button->setEnabled(true);
    fixChecksumButton->setEnabled(true);
    fixCalChecksumButton->setEnabled(true);
    SetMenusEnabled(true);
    // The Action menu stays as the loaded file left it.
    actionMenu->setEnabled(programFile.programmingActionsOn);
    if (locked_)
        QApplication::restoreOverrideCursor();
    locked_ = false;
    // Both animations stop, whichever ran, and the status, progress and title return to idle.
    StopAnimation(TAnimation::Program);
    StopAnimation(TAnimation::Erase);
    statusLabel->clear();
    progressBar->setValue(0);
    setWindowTitle(kCaption);
}

// Minimised, the task bar shows the progress in the title; restored, the program's name.
void TMainForm::ShowTitleProgress(int percent) {
    setWindowTitle(ProgressTitle(percent, minimised_));
}

void TMainForm::CloseProgram() {
    closing_ = true;
    if (locked_)
        QApplication::restoreOverrideCursor();
    locked_ = false;
    close();
}
