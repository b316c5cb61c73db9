// "Sub-System Selection": the operator confirms, or picks, the sub-system behind the base
// card that is to be programmed.
#pragma once

#include "subsystem/SubSystemSelect.h"

#include <QDialog>

class QComboBox;
class QLabel;

class TSubSystemSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSubSystemSelectDlg(QWidget* parent = nullptr);

    // Fills the dialog from the base card's report and shows it; on OK, index is the entry
    // chosen (from 0).
    bool Choose(const SubSystemInfo& info, int& index);
    void FormShow(const SubSystemInfo& info);

    QLabel* label1 = nullptr;
    QComboBox* comboBox1 = nullptr;
};
