// The program's own message window: one text, shown as an error or as information.
#pragma once

#include "operator/OperatorQuestions.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* parent = nullptr);

    // Prepares the window; the caller then shows it modally.
    void ShowMessageForm(TMessageKind kind, const QString& text);

    QLabel* errorImage = nullptr;
    QLabel* infoImage = nullptr;
    QLabel* messageLabel = nullptr;
    QPushButton* button1 = nullptr;
};
