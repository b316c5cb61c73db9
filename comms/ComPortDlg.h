// "Communications Port Selection": the PC serial port for the RS-232 link, kept in the
// settings. After the COM ports comes "Simulated card", stored as the port word "sim", for
// practice without a card; a device path stored instead of a COM number (a by-id link, a
// simulator's pty) is offered as one more entry.
#pragma once

#include "comms/ComPorts.h"
#include "comms/ConnectionSetup.h"

#include <QDialog>
#include <QList>
#include <functional>

class QComboBox;
class QPushButton;

class TComPortDlg : public QDialog {
    Q_OBJECT
public:
    // portList: the ports present; the machine's own serial ports unless a test says otherwise.
    explicit TComPortDlg(QWidget* parent = nullptr,
                         std::function<QList<TComPortItem>()> portList = ComPortList);

    // What the next operation opens; a choice made here counts from the next operation on.
    TSerialPortChoice Choice() const { return {storedPort_, storedPath_}; }
    void FillList();

    QComboBox* portCombo = nullptr;
    QPushButton* okBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKBtnClick();

    std::function<QList<TComPortItem>()> portList_;
    int32_t storedPort_ = 1;
    QString storedPath_;
};
