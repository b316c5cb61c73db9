// "Flash Programming Properties": the product information of the loaded file and, once a
// chip has been read, of the chip, side by side; the way into the calibration data editor.
#pragma once

#include "image/CalibRecord.h"
#include "image/FlashInfoText.h"
#include "image/ProductInfo.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TCalibDataDlg;

class TFlashInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFlashInfoDlg(QWidget* parent = nullptr);

    void SetFileRecord(const ProductInfo& record); // hides the Chip column
    void SetChipRecord(const ProductInfo& record); // shows it
    void SetFileChecksum(uint32_t value);
    void SetFileCalibration(const ProductInfo& record);
    void GetAcceptedCalibration(ProductInfo& record) const;
    bool ChipColumnVisible() const { return chipVisible_; }

    // One control per row, in the order of the rows: check boxes and read-only edits.
    std::array<QWidget*, kFlashInfoRowCount> fileControls{};
    std::array<QWidget*, kFlashInfoRowCount> chipControls{};
    QPushButton* editCalibButton = nullptr;
    // The calibration data dialog behind "Edit Calib. Data"; set once both exist.
    TCalibDataDlg* calibDlg = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillColumn(const std::array<QWidget*, kFlashInfoRowCount>& controls, const ProductInfo& record);
    void SetChipColumnVisible(bool visible);
    void EditFileCalibButtonClick();
    void OKBtnClick();

    QGroupBox* chipGroup_ = nullptr;
    QPushButton* okButton_ = nullptr;
    ProductInfo fileRecord_;
    ProductInfo chipRecord_;
    CalibRecord calibReference_;
    CalibRecord calibAccepted_;
    CalibRecord calibEdited_;
    bool chipVisible_ = false;
};
