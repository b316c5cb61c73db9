// "Flash Setup Instructions": how to put a card into boot or run mode, or the base card into
// slave programming, in up to four lines with a picture of the board.
#pragma once

#include "operator/Instructions.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

class TUserFlashDlg : public QDialog {
    Q_OBJECT
public:
    explicit TUserFlashDlg(QWidget* parent = nullptr);

    // Caption, buttons, lines and picture of in; returns whether it has a text.
    bool PrepareInstructions(const TInstruction& in);
    // Closed from outside while open (a reply arrived meanwhile): the dialog reports Cancel.
    void CloseFromOutside();

    std::array<QLabel*, kInstructionLines> labels{};
    QLabel* image1 = nullptr;
    QLabel* noImageLabel = nullptr;
    QLabel* resourceLabel = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    int okDesignedLeft = 0;
    int okCentredLeft = 0;

protected:
    void showEvent(QShowEvent* event) override;
};
