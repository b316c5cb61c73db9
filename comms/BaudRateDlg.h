// "Baud Rate Setting": the RS-232 boot loader's line speed, kept in the settings.
#pragma once

#include <QDialog>
#include <cstdint>

class QComboBox;

class TBaudRateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBaudRateDlg(QWidget* parent = nullptr);

    // 0 = 9600, 1 = 19200, 2 = 38400.
    int32_t SpeedIndex() const { return storedIndex_; }

    QComboBox* speedCombo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKBtnClick();

    int32_t storedIndex_ = 2;
};
