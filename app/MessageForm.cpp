/*
 * Builds the program's message dialog once and refills it for each message. The constructor lays
 * out two pictures that share one place, a wrapped, centred text and an OK button that accepts.
 * ShowMessageForm then picks the picture, the title and the text before the caller runs the dialog
 * modally.
 */
#include "app/MessageForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

TMessageForm::TMessageForm(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    errorImage = new QLabel(this);
    errorImage->setPixmap(QPixmap(QStringLiteral(":/ErrorImage.png")));
    infoImage = new QLabel(this);
    infoImage->setPixmap(QPixmap(QStringLiteral(":/InfoImage.png")));
    for (QLabel* image : {errorImage, infoImage})
        image->setFixedSize(33, 33);
    messageLabel = new QLabel(this);
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setFixedWidth(300);
    // Two lines high at least, so a one-line message does not leave the dialog cramped.
    messageLabel->setMinimumHeight(2 * messageLabel->fontMetrics().lineSpacing() + 4);
    button1 = new QPushButton(QStringLiteral("OK"), this);
    button1->setDefault(true);
    connect(button1, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    // Both pictures share one place; only one of them is shown at a time.
    grid->addWidget(errorImage, 0, 0, Qt::AlignTop);
    grid->addWidget(infoImage, 0, 0, Qt::AlignTop);
    grid->addWidget(messageLabel, 0, 1);
    grid->addWidget(button1, 1, 0, 1, 2, Qt::AlignHCenter);
    grid->setHorizontalSpacing(14);
    // With SetFixedSize the dialog takes its size from the layout whenever the text changes, and
    // the operator cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void TMessageForm::ShowMessageForm(TMessageKind kind, const QString& text) {
    // Any kind other than mkError is shown as information.
    const bool error = kind == mkError;
    errorImage->setVisible(error);
    infoImage->setVisible(!error);
    setWindowTitle(error ? QStringLiteral("Error") : QStringLiteral("Information"));
    messageLabel->setText(text);
}
