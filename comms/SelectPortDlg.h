// "Select Port": asked when the stored serial port number names no port. The operator picks
// one of the ports present for this operation only; nothing is stored.
#pragma once

#include <QDialog>
#include <QList>
#include <cstdint>
#include <optional>

class QComboBox;
class QPushButton;

class TSelectPortDlg : public QDialog {
    Q_OBJECT
public:
    // presentPorts: COM numbers, listed in this order with the first selected.
    explicit TSelectPortDlg(const QList<int32_t>& presentPorts, QWidget* parent = nullptr);

    // Shows the dialog modally; the chosen COM number, or nothing for Cancel.
    std::optional<int32_t> Choose();

    QComboBox* portCombo = nullptr;
    QPushButton* okBtn = nullptr;
};
