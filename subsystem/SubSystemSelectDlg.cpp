/*
 * Builds a fixed-size modal dialog: a framed panel with the prompt, a fixed second line and a
 * read-only combo box, above OK and Cancel. On each call, Choose refills the panel through
 * FormShow, runs the dialog and reads the combo box's index only when the dialog is accepted.
 */
#include "subsystem/SubSystemSelectDlg.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSubSystemSelectDlg::TSubSystemSelectDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Sub-System Selection"));
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::StyledPanel);
    auto* inner = new QVBoxLayout(bevel);
    label1 = new QLabel(bevel);
    label1->setWordWrap(true);
    comboBox1 = new QComboBox(bevel);
    comboBox1->setEditable(false);
    inner->addWidget(label1);
    inner->addWidget(new QLabel(QStringLiteral("via the base card."), bevel));
    inner->addSpacing(8);
    inner->addWidget(comboBox1);
    inner->addStretch();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // As the default button, OK is the one Enter presses.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bevel);
    layout->addLayout(buttons);
    setFixedSize(313, 214);
}

void TSubSystemSelectDlg::FormShow(const SubSystemInfo& info) {
    // Clearing first stops entries from an earlier report from adding up when the dialog is shown
    // again.
    comboBox1->clear();
    label1->setText(SubSystemSelectPrompt(info));
    comboBox1->addItems(SubSystemSelectEntries(info));
    comboBox1->setCurrentIndex(0);
}

bool TSubSystemSelectDlg::Choose(const SubSystemInfo& info, int& index) {
    FormShow(info);
    if (exec() != QDialog::Accepted)
        return false;
    index = comboBox1->currentIndex();
    // An empty combo box gives index -1, which is reported as no choice.
    return index >= 0;
}
