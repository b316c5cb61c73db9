/*
 * Edits one byte as eight check boxes, d7 first, and shows the byte they make in hex. SetValue
 * sets the boxes from a byte, and every toggle rebuilds value_ from all eight boxes, so Value()
 * and the label always follow the boxes rather than the last byte passed in.
 */
#include "image/CalibDataEditDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Bit weight of a box index: box 0 is d7 (0x80) and box 7 is d0 (0x01); box 2 gives 0x20.
constexpr uint8_t Weight(size_t box) {
    return static_cast<uint8_t>(0x80 >> box);
}
} // namespace

TCalibDataEditDlg::TCalibDataEditDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Edit Data Byte"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Set a new data value"), this));
    auto* bits = new QHBoxLayout;
    for (size_t i = 0; i < bitBoxes.size(); ++i) {
        bitBoxes[i] = new QCheckBox(QStringLiteral("d%1").arg(7 - i), this);
        bits->addWidget(bitBoxes[i]);
        // A box set by SetValue counts as a click too, so the label always shows the value.
        connect(bitBoxes[i], &QCheckBox::toggled, this, &TCalibDataEditDlg::BitBoxClick);
    }
    layout->addLayout(bits);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(new QLabel(QStringLiteral("Hex Data Value = "), this));
    valueLabel = new QLabel(QStringLiteral("0x00"), this);
    valueRow->addWidget(valueLabel);
    valueRow->addStretch();
    layout->addLayout(valueRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TCalibDataEditDlg::SetValue(uint8_t value) {
    value_ = value;
    for (size_t i = 0; i < bitBoxes.size(); ++i)
        bitBoxes[i]->setChecked((value & Weight(i)) == Weight(i));
    // setChecked only emits toggled when a box changes state, so this call refreshes value_ and
    // the label even when every box already matched, as when SetValue gets the byte already shown.
    BitBoxClick();
}

void TCalibDataEditDlg::BitBoxClick() {
    uint8_t value = 0;
    for (size_t i = 0; i < bitBoxes.size(); ++i)
        if (bitBoxes[i]->isChecked())
            value = static_cast<uint8_t>(value | Weight(i));
    value_ = value;
    // Upper-case hex padded to two digits, so 10 shows as "0x0A".
    valueLabel->setText(QStringLiteral("0x") +
                        QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}
