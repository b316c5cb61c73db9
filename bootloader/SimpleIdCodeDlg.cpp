/*
 * Offers three radio buttons for the default or a recovery ID code, with the default checked at
 * the start. Choose runs the dialog modally and, on OK, turns the checked button into a
 * TIdCodeChoice.
 */
#include "bootloader/SimpleIdCodeDlg.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSimpleIdCodeDlg::TSimpleIdCodeDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ID Code Selection"));
    auto* group = new QGroupBox(QStringLiteral("Select ID Code"), this);
    auto* radios = new QVBoxLayout(group);
    defaultRadioButton = new QRadioButton(QStringLiteral("Default ID Code"), group);
    recovery1RadioButton = new QRadioButton(QStringLiteral("Recovery ID Code 1"), group);
    recovery2RadioButton = new QRadioButton(QStringLiteral("Recovery ID Code 2"), group);
    // The three buttons share the group as their parent, so Qt's auto-exclusive radio buttons
    // allow only one to be checked.
    for (QRadioButton* radio : {defaultRadioButton, recovery1RadioButton, recovery2RadioButton})
        radios->addWidget(radio);
    defaultRadioButton->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(ok, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<TIdCodeChoice> TSimpleIdCodeDlg::Choose() {
    // Closing any way other than OK, such as with Escape or the window's close button, gives
    // nullopt.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return Result();
}

TIdCodeChoice TSimpleIdCodeDlg::Result() const {
    // The recovery buttons are tested first, so Default is the fallback when neither of them is
    // checked.
    if (recovery2RadioButton->isChecked())
        return TIdCodeChoice::Recovery2;
    if (recovery1RadioButton->isChecked())
        return TIdCodeChoice::Recovery1;
    return TIdCodeChoice::Default;
}
