/*
 * Builds a fixed-size modal dialog that lists the given COM numbers, each item carrying its number
 * as data, and returns the operator's pick.
 */
#include "comms/SelectPortDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSelectPortDlg::TSelectPortDlg(const QList<int32_t>& presentPorts, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select Port"));
    portCombo = new QComboBox(this);
    portCombo->setEditable(false);
    for (const int32_t n : presentPorts)
        portCombo->addItem(QStringLiteral("COM%1").arg(n), n);
    // Index -1 leaves nothing selected when the list is empty, and Choose treats that like Cancel.
    portCombo->setCurrentIndex(presentPorts.isEmpty() ? -1 : 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okBtn = buttons->button(QDialogButtonBox::Ok);
    // With no port present there is nothing to choose: only Cancel remains.
    okBtn->setEnabled(!presentPorts.isEmpty());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The configured serial port is not valid."), this));
    layout->addWidget(new QLabel(QStringLiteral("Please choose another port."), this));
    layout->addWidget(portCombo);
    layout->addWidget(buttons);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<int32_t> TSelectPortDlg::Choose() {
    if (exec() != QDialog::Accepted || portCombo->currentIndex() < 0)
        return std::nullopt;
    // The number comes from the item's data, not from parsing its "COM" label.
    return portCombo->currentData().toInt();
}
