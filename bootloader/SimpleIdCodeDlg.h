// "ID Code Selection" offered before an operation when "Use Recovery ID Code" is checked:
// the default code or one of the two recovery codes.
#pragma once

#include "operator/OperatorQuestions.h"

#include <QDialog>
#include <optional>

class QRadioButton;

class TSimpleIdCodeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSimpleIdCodeDlg(QWidget* parent = nullptr);

    // The operator's choice; nothing when the dialog was closed other than with OK.
    std::optional<TIdCodeChoice> Choose();
    TIdCodeChoice Result() const;

    QRadioButton* defaultRadioButton = nullptr;
    QRadioButton* recovery1RadioButton = nullptr;
    QRadioButton* recovery2RadioButton = nullptr;
};
