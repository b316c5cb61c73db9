/*
 * Shows the file's product rows beside the chip's, in two columns built the same way, and runs the
 * calibration data dialog. It holds three calibration copies: calibReference_ (the file's own
 * data, the target of a reset), calibAccepted_ (what OK last committed, handed out by
 * GetAcceptedCalibration) and calibEdited_ (the work since the dialog was shown). showEvent resets
 * calibEdited_ to calibAccepted_ and fills both columns, the edit button changes only
 * calibEdited_, and only OK copies it into calibAccepted_; Cancel leaves the accepted data
 * unchanged.
 */
#include "image/FlashInfoDlg.h"

#include "image/CalibDataDlg.h"
#include "image/FlashInfoText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

enum TRowKind { rkCheck, rkEdit };

// Row numbers in FlashInfoLabels order: 0 guard bytes, 3 PC flash aware, 10 skip area 1 is
// calibration, 11 calibration checksum.
enum TRowIndex { riGuardBytes = 0, riFlashAware = 3, riSkip1Calib = 10, riCalibChecksum = 11 };

// Three rows are check boxes; the rest are read-only edits.
constexpr bool IsCheckRow(int row) {
    return row == riGuardBytes || row == riFlashAware || row == riSkip1Calib;
}

QWidget* MakeControl(TRowKind kind, QWidget* parent) {
    if (kind == rkCheck) {
        auto* box = new QCheckBox(parent);
        // Shown, never changed by the operator.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    }
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    // Wide enough for the longest value, a skip range such as "$FFFFFFFF...$FFFFFFFF", plus a
    // small margin.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("$FFFFFFFF...$FFFFFFFF")) +
                          12);
    return edit;
}

void SetCheck(QWidget* control, bool on) {
    // The casts rely on the row's control having been made as that kind; callers pick the rows
    // with IsCheckRow.
    static_cast<QCheckBox*>(control)->setChecked(on);
}
void SetText(QWidget* control, const QString& text) {
    static_cast<QLineEdit*>(control)->setText(text);
}

QGroupBox* MakeColumn(const QString& title, std::array<QWidget*, kFlashInfoRowCount>& controls,
                      bool withLabels, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(group);
    for (int row = 0; row < kFlashInfoRowCount; ++row) {
        if (withLabels)
            grid->addWidget(new QLabel(QString::fromLatin1(FlashInfoLabels[static_cast<size_t>(row)]), group),
                            row, 0);
        controls[static_cast<size_t>(row)] = MakeControl(IsCheckRow(row) ? rkCheck : rkEdit, group);
        grid->addWidget(controls[static_cast<size_t>(row)], row, 1);
        // controls[0] is the row 0 check box, already made in the first pass of the loop.
        grid->setRowMinimumHeight(row, controls[0]->sizeHint().height());
    }
    return group;
}

} // namespace

TFlashInfoDlg::TFlashInfoDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Flash Programming Properties"));
    // The row labels sit in the File column, which is always shown; the Chip column lines
    // up with it row by row.
    auto* columns = new QHBoxLayout;
    columns->addWidget(MakeColumn(QStringLiteral("File"), fileControls, true, this), 0, Qt::AlignTop);
    chipGroup_ = MakeColumn(QStringLiteral("Chip"), chipControls, false, this);
    columns->addWidget(chipGroup_, 0, Qt::AlignTop);
    // Both columns use the taller of the two kinds of control for every row.
    const int rowHeight = std::max(fileControls[riCalibChecksum]->sizeHint().height(),
                                   fileControls[riGuardBytes]->sizeHint().height());
    for (auto* controls : {&fileControls, &chipControls})
        for (QWidget* control : *controls)
            control->setFixedHeight(rowHeight);

    auto* buttons = new QHBoxLayout;
    editCalibButton = new QPushButton(QStringLiteral("Edit Calib. Data"), this);
    auto* okButton = okButton_ = new QPushButton(QStringLiteral("OK"), this);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    okButton->setDefault(true);
    buttons->addWidget(editCalibButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    connect(editCalibButton, &QPushButton::clicked, this, &TFlashInfoDlg::EditFileCalibButtonClick);
    connect(okButton, &QPushButton::clicked, this, &TFlashInfoDlg::OKBtnClick);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The Chip column stays hidden until SetChipRecord.
    SetChipColumnVisible(false);
}

void TFlashInfoDlg::SetFileRecord(const ProductInfo& record) {
    fileRecord_ = record;
    // A new file record resets all three calibration copies to its data.
    calibReference_ = calibAccepted_ = calibEdited_ = CalibOf(record);
    SetChipColumnVisible(false);
}

void TFlashInfoDlg::SetChipRecord(const ProductInfo& record) {
    chipRecord_ = record;
    SetChipColumnVisible(true);
}

void TFlashInfoDlg::SetFileChecksum(uint32_t value) {
    fileRecord_.checksum = value;
}

void TFlashInfoDlg::SetFileCalibration(const ProductInfo& record) {
    const CalibRecord calib = CalibOf(record);
    SetCalib(fileRecord_, calib);
    // Replaces the calibration in the file record and in all three copies, so earlier edits and
    // the old accepted data are gone.
    calibReference_ = calibAccepted_ = calibEdited_ = calib;
}

void TFlashInfoDlg::GetAcceptedCalibration(ProductInfo& record) const {
    SetCalib(record, calibAccepted_);
}

void TFlashInfoDlg::SetChipColumnVisible(bool visible) {
    chipVisible_ = visible;
    chipGroup_->setVisible(visible);
}

void TFlashInfoDlg::showEvent(QShowEvent* event) {
    // Edits that were not accepted are dropped on each show, and the file record takes the
    // accepted data, so its checksum row shows the stored checksum of that data.
    calibEdited_ = calibAccepted_;
    SetCalib(fileRecord_, calibAccepted_);
    FillColumn(fileControls, fileRecord_);
    FillColumn(chipControls, chipRecord_);
    // The edit button appears only for a flash-aware file whose first skip area is the calibration
    // area.
    editCalibButton->setVisible(fileRecord_.flashAware && fileRecord_.qtySkipAreas > 0 &&
                                fileRecord_.skip1Calib);
    QDialog::showEvent(event);
    // Set after the base showEvent so the focus lands on OK.
    okButton_->setFocus(); // not the first read-only field
}

void TFlashInfoDlg::FillColumn(const std::array<QWidget*, kFlashInfoRowCount>& controls,
                               const ProductInfo& record) {
    const std::array<QString, kFlashInfoRowCount> values = FlashInfoValues(record);
    for (int row = 0; row < kFlashInfoRowCount; ++row)
        if (!IsCheckRow(row))
            SetText(controls[static_cast<size_t>(row)], values[static_cast<size_t>(row)]);
    SetCheck(controls[riGuardBytes], record.guardBytes);
    SetCheck(controls[riFlashAware], record.flashAware);
    SetCheck(controls[riSkip1Calib], record.skip1Calib);
}

void TFlashInfoDlg::EditFileCalibButtonClick() {
    // Without a calibration data dialog the button does nothing.
    if (!calibDlg)
        return;
    calibDlg->SetFileData(calibReference_, calibEdited_);
    // SetFileData forgets any chip data, so chip bytes are offered again only while the Chip
    // column is shown.
    if (chipVisible_)
        calibDlg->SetChipData(CalibOf(chipRecord_));
    if (calibDlg->exec() != QDialog::Accepted)
        return;
    calibEdited_ = calibDlg->GetFileData();
    // The checksum row shows the computed sum of the edited data until the next show fills it
    // again.
    SetText(fileControls[riCalibChecksum], QString::number(CalibSum(calibEdited_)));
}

void TFlashInfoDlg::OKBtnClick() {
    // Only OK commits the edited calibration.
    calibAccepted_ = calibEdited_;
    accept();
}
