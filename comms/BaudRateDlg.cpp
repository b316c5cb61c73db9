/*
 * Modal dialog for the boot loader's line speed, whose combo rows are the three speeds in index
 * order. The stored index is read once at construction, selected again on each showing, and
 * written back only when OK is pressed.
 */
#include "comms/BaudRateDlg.h"

#include "comms/Settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>
#include <algorithm>

TBaudRateDlg::TBaudRateDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Baud Rate Setting"));
    speedCombo = new QComboBox(this);
    speedCombo->setEditable(false);
    speedCombo->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
    speedCombo->setMinimumWidth(160);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TBaudRateDlg::OKBtnClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(speedCombo);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    storedIndex_ = ReadBaudRateIndex();
}

void TBaudRateDlg::showEvent(QShowEvent* event) {
    // A negative stored index selects the first row, 9600. Cancel leaves storedIndex_ alone, so
    // the next showing restores the stored row.
    speedCombo->setCurrentIndex(std::max(storedIndex_, 0));
    QDialog::showEvent(event);
}

void TBaudRateDlg::OKBtnClick() {
    storedIndex_ = speedCombo->currentIndex();
    WriteBaudRateIndex(storedIndex_);
    accept();
}
