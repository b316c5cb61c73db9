/*
 * Dialog choosing the RS-232 port. The combo is rebuilt from the port-list function at
 * construction and on every showing, followed by a simulated-card entry and any stored device
 * path, and the stored choice is preselected. Each entry carries either an int COM number or a
 * string path; OK stores whichever kind is chosen, and Choice hands storedPort_ and storedPath_ to
 * the next operation.
 */
#include "comms/ComPortDlg.h"

#include "comms/Settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TComPortDlg::TComPortDlg(QWidget* parent, std::function<QList<TComPortItem>()> portList)
    : QDialog(parent), portList_(std::move(portList)) {
    setWindowTitle(QStringLiteral("Communications Port Selection"));
    portCombo = new QComboBox(this);
    portCombo->setEditable(false);
    portCombo->setMinimumWidth(220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okBtn = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &TComPortDlg::OKBtnClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // When the stored port or path is not in the list, findData gives -1 and nothing is selected,
    // so OK stays disabled until the operator picks an entry.
    connect(portCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { okBtn->setEnabled(index >= 0); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(portCombo);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    storedPort_ = ReadComPort();
    storedPath_ = ReadComPortPath();
    FillList();
}

// Each COM entry carries its number; the simulated card and the device path entries carry the
// path they store.
void TComPortDlg::FillList() {
    portCombo->clear();
    for (const TComPortItem& item : portList_())
        portCombo->addItem(item.name, item.number);
    portCombo->addItem(QStringLiteral("Simulated card"), kSimulatedPort);
    // "sim" already has its own entry above; adding the stored path too would list it twice.
    if (!storedPath_.isEmpty() && storedPath_ != kSimulatedPort)
        portCombo->addItem(storedPath_, storedPath_);
    // A stored path wins over the number: storedPath_ "sim" selects "Simulated card" even when
    // storedPort_ is 3.
    portCombo->setCurrentIndex(storedPath_.isEmpty() ? portCombo->findData(storedPort_)
                                                     : portCombo->findData(storedPath_));
    okBtn->setEnabled(portCombo->currentIndex() >= 0);
}

void TComPortDlg::showEvent(QShowEvent* event) {
    FillList();
    QDialog::showEvent(event);
}

void TComPortDlg::OKBtnClick() {
    const QVariant chosen = portCombo->currentData();
    if (!chosen.isValid())
        return;
    // The data's type tells the two kinds apart: strings are paths, including "sim", and ints are
    // COM numbers.
    if (chosen.typeId() == QMetaType::QString) {
        storedPath_ = chosen.toString();
        WriteComPortPath(storedPath_);
    } else {
        // Picking a COM port goes back to the operator's ordinary choice.
        storedPort_ = chosen.toInt();
        storedPath_.clear();
        WriteComPort(storedPort_);
        WriteComPortPath(QString());
    }
    accept();
}
