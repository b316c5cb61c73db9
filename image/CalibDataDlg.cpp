/*
 * Shows a calibration record from the file beside the one read from the chip, 30 bytes each as hex
 * lines with a checksum label. The operator can edit single file bytes, return to the file
 * defaults, or copy the chip's bytes over. SetFileData and SetChipData hand in copies before the
 * dialog is shown, and showEvent fills both lists from them each time it opens. Every edit changes
 * only working_; defaults_ and the chip record stay as they were given, apart from the checksum
 * stored into chip_ on a copy.
 */
#include "image/CalibDataDlg.h"

#include "image/CalibDataEditDlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kListedBytes = 30; // bytes 30 and 31 are never listed
} // namespace

TCalibDataDlg::TCalibDataDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Dialog"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto makeList = [&] {
        auto* list = new QListWidget(this);
        list->setFont(fixed);
        list->setMinimumHeight(300);
        // Every line has the same width, so the line for byte 0 with value 0 sets the width the
        // list needs.
        list->setMinimumWidth(list->fontMetrics().horizontalAdvance(ListLine(0, 0)) + 40);
        return list;
    };
    fileList = makeList();
    chipList = makeList();
    fileLabel = new QLabel(QStringLiteral("Checksum"), this);
    chipLabel = new QLabel(QStringLiteral("Checksum"), this);
    editButton = new QPushButton(QStringLiteral("Edit File Data"), this);
    resetButton = new QPushButton(QStringLiteral("Reset To File Defaults"), this);
    copyChipButton = new QPushButton(QStringLiteral("<---- Copy Chip To File"), this);
    copyChipButton->setEnabled(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("File Calib. Data"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Chip Calib. Data"), this), 0, 2);
    grid->addWidget(fileList, 1, 0);
    grid->addWidget(chipList, 1, 2);
    grid->addWidget(fileLabel, 2, 0);
    grid->addWidget(chipLabel, 2, 2);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(editButton);
    middle->addWidget(resetButton);
    middle->addWidget(copyChipButton);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(fileList, &QListWidget::itemSelectionChanged, this, &TCalibDataDlg::ListClick);
    // Selection changes and plain clicks both update the edit button. A click on the chip list
    // does too, though only the file list's selection is checked.
    connect(fileList, &QListWidget::itemClicked, this, &TCalibDataDlg::ListClick);
    connect(chipList, &QListWidget::itemClicked, this, &TCalibDataDlg::ListClick);
    connect(fileList, &QListWidget::itemDoubleClicked, this, &TCalibDataDlg::EditFileDataClick);
    connect(editButton, &QPushButton::clicked, this, &TCalibDataDlg::EditFileDataClick);
    connect(resetButton, &QPushButton::clicked, this, &TCalibDataDlg::ResetToDefaultsClick);
    connect(copyChipButton, &QPushButton::clicked, this, &TCalibDataDlg::CopyChipToFileClick);
}

QString TCalibDataDlg::ListLine(int index, uint8_t value) {
    // Byte 7 holding 0x3f shows as "Byte07     3F".
    return QStringLiteral("Byte%1     %2")
        .arg(index, 2, 10, QLatin1Char('0'))
        .arg(QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

void TCalibDataDlg::SetFileData(const CalibRecord& defaults, const CalibRecord& working) {
    defaults_ = defaults;
    working_ = working;
    // New file data forgets any chip data until SetChipData is called again.
    chipPresent_ = false;
}

void TCalibDataDlg::SetChipData(const CalibRecord& chip) {
    chip_ = chip;
    chipPresent_ = true;
}

void TCalibDataDlg::showEvent(QShowEvent* event) {
    editButton->setEnabled(false);
    fileList->clearSelection();
    FillSide(fileList, fileLabel, working_);
    if (chipPresent_)
        FillSide(chipList, chipLabel, chip_);
    else
        chipList->clear();
    UpdateResetButton();
    // After filling, the file list always holds 30 lines, so copying is offered exactly when chip
    // data was given.
    copyChipButton->setEnabled(fileList->count() > 0 && chipList->count() > 0);
    editButton->setEnabled(false); // filling the list must not leave a selection behind
    QDialog::showEvent(event);
}

void TCalibDataDlg::FillSide(QListWidget* list, QLabel* label, const CalibRecord& record) {
    list->clear();
    for (int i = 0; i < kListedBytes; ++i)
        list->addItem(ListLine(i, record.data[static_cast<size_t>(i)]));
    label->setText(QStringLiteral("Checksum %1").arg(CalibSum(record)));
}

// Every line shows the working copy as it stands, the checksum bytes included.
void TCalibDataDlg::RefillFileLines() {
    // The texts are set in place rather than by clearing the list, so the selection and current
    // row stay on the edited byte.
    for (int i = 0; i < kListedBytes && i < fileList->count(); ++i)
        fileList->item(i)->setText(ListLine(i, working_.data[static_cast<size_t>(i)]));
}

void TCalibDataDlg::StoreChecksum(CalibRecord& record, QLabel* label) {
    // The record is passed by reference so StoreCalibSum can update it, and the number it returns
    // goes to the label.
    label->setText(QStringLiteral("File Checksum %1").arg(StoreCalibSum(record)));
}

void TCalibDataDlg::UpdateResetButton() {
    // Compares every byte of the two arrays, so undoing an edit by hand disables the button again.
    resetButton->setEnabled(working_.data != defaults_.data);
}

void TCalibDataDlg::ListClick() {
    editButton->setEnabled(!fileList->selectedItems().isEmpty());
}

void TCalibDataDlg::EditFileDataClick() {
    const int i = fileList->currentRow();
    // The editor is set from outside. Without an editor, or without a selected row in 0 .. 29, the
    // click does nothing.
    if (!editor || fileList->selectedItems().isEmpty() || i < 0 || i >= kListedBytes)
        return;
    editor->SetValue(working_.data[static_cast<size_t>(i)]);
    if (editor->exec() == QDialog::Accepted) {
        working_.data[static_cast<size_t>(i)] = editor->Value();
        // The checksum is stored before the lines are refilled, so the listed checksum bytes
        // already show the new value.
        StoreChecksum(working_, fileLabel);
        RefillFileLines();
    }
    UpdateResetButton();
}

void TCalibDataDlg::ResetToDefaultsClick() {
    working_ = defaults_;
    FillSide(fileList, fileLabel, working_);
}

void TCalibDataDlg::CopyChipToFileClick() {
    if (working_.length > 0 && chip_.length > 0) {
        // Copies only the bytes both records hold, capped at kCalibMax. With a file length of 20
        // and a chip length of 24, bytes 0 to 19 are copied.
        for (int i = 0; i < working_.length && i < kCalibMax; ++i)
            if (i < chip_.length)
                working_.data[static_cast<size_t>(i)] = chip_.data[static_cast<size_t>(i)];
        // The chip label then shows the checksum stored into chip_, the dialog's own copy.
        StoreChecksum(chip_, chipLabel);
    }
    // Chip data of another length leaves the copy's checksum bytes stale; a copy must never
    // go back to the file with a checksum that does not match its data.
    if (CalibSum(working_) != StoredCalibSum(working_))
        StoreCalibSum(working_);
    // Refilling clears the list, and any selection with it.
    FillSide(fileList, fileLabel, working_);
}
