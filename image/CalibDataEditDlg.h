// "Edit Data Byte": one calibration byte edited bit by bit.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;

class TCalibDataEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCalibDataEditDlg(QWidget* parent = nullptr);

    void SetValue(uint8_t value);
    uint8_t Value() const { return value_; }

    std::array<QCheckBox*, 8> bitBoxes{}; // d7 first, d0 last
    QLabel* valueLabel = nullptr;

private:
    void BitBoxClick();

    uint8_t value_ = 0;
};
