// The calibration data dialog: the file's calibration bytes beside the chip's, edited bit by
// bit, put back to the file's defaults or taken over from the chip, checksum kept up to date.
#pragma once

#include "image/CalibRecord.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class TCalibDataEditDlg;

class TCalibDataDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCalibDataDlg(QWidget* parent = nullptr);

    // Forgets any chip data.
    void SetFileData(const CalibRecord& defaults, const CalibRecord& working);
    void SetChipData(const CalibRecord& chip);
    CalibRecord GetFileData() const { return working_; }

    // "Byte" + two-digit index + five blanks + the byte in hex.
    static QString ListLine(int index, uint8_t value);

    QListWidget* fileList = nullptr;
    QListWidget* chipList = nullptr;
    QLabel* fileLabel = nullptr;
    QLabel* chipLabel = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* copyChipButton = nullptr;
    // The byte editor behind "Edit File Data"; set once both exist.
    TCalibDataEditDlg* editor = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillSide(QListWidget* list, QLabel* label, const CalibRecord& record);
    void RefillFileLines();
    void StoreChecksum(CalibRecord& record, QLabel* label);
    void UpdateResetButton();
    void ListClick();
    void EditFileDataClick();
    void ResetToDefaultsClick();
    void CopyChipToFileClick();

    CalibRecord defaults_;
    CalibRecord working_;
    CalibRecord chip_;
    bool chipPresent_ = false;
};
