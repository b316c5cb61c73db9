// "ID Code Selection" with seven two-digit hex boxes: filled with the ID code in use after
// every load. Typing is limited to hex digits; OK is offered only for seven valid boxes.
#pragma once

#include "image/ProgramImage.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;

class TIdCodeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TIdCodeDlg(QWidget* parent = nullptr);

    void Fill(const TIdCode& code);

    std::array<QLineEdit*, kIdCodeLength> edits{}; // Edit1 .. Edit7
    QPushButton* okBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EditChange();
};
