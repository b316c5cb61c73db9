/*
 * Builds the instruction dialog once and refills it for each instruction. It holds a column of
 * bold, wrapped lines, a framed picture with fallback texts laid over it, and an OK/Cancel bar
 * placed by hand. PrepareInstructions sets the caption, the lines and the picture and moves OK,
 * then the caller runs the dialog modally. CloseFromOutside can end an open dialog early, and each
 * showing centres it on the primary screen.
 */
#include "app/UserFlashDlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kDialogWidth = 480;
constexpr int kPictureSize = 260;
constexpr int kButtonWidth = 90;
constexpr int kButtonGap = 16;
} // namespace

TUserFlashDlg::TUserFlashDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Flash Setup Instructions"));
    auto* layout = new QVBoxLayout(this);
    // Each entry of labels gets its own bold, wrapped label, in the order that in.lines fills
    // them.
    for (QLabel*& label : labels) {
        label = new QLabel(this);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        layout->addWidget(label);
    }

    image1 = new QLabel(this);
    image1->setFixedSize(kPictureSize, kPictureSize);
    image1->setAlignment(Qt::AlignCenter);
    image1->setFrameShape(QFrame::Box);
    // The fallback texts sit in a layout inside the picture label, so they appear over its area
    // when no picture loads.
    auto* overPicture = new QVBoxLayout(image1);
    noImageLabel = new QLabel(QStringLiteral("No Image Found"), image1);
    resourceLabel = new QLabel(QStringLiteral("Update Resource Files"), image1);
    for (QLabel* label : {noImageLabel, resourceLabel}) {
        label->setAlignment(Qt::AlignCenter);
        overPicture->addWidget(label);
    }
    noImageLabel->hide();
    layout->addSpacing(6);
    layout->addWidget(image1, 0, Qt::AlignHCenter);
    layout->addSpacing(6);

    // The OK button stands beside Cancel, or alone in the middle when Cancel is hidden.
    auto* buttonBar = new QWidget(this);
    okBtn = new QPushButton(QStringLiteral("OK"), buttonBar);
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), buttonBar);
    // The buttons are placed by hand in a bar as wide as the dialog's content. Example: with
    // 9-pixel margins the bar is 462 wide, so OK starts at 133 and Cancel at 239, and a centred OK
    // would start at 186.
    const int barWidth = kDialogWidth - layout->contentsMargins().left() - layout->contentsMargins().right();
    const int buttonHeight = okBtn->sizeHint().height();
    buttonBar->setFixedSize(barWidth, buttonHeight);
    okBtn->setGeometry(barWidth / 2 - kButtonWidth - kButtonGap / 2, 0, kButtonWidth, buttonHeight);
    cancelBtn->setGeometry(barWidth / 2 + kButtonGap / 2, 0, kButtonWidth, buttonHeight);
    okDesignedLeft = okBtn->x();
    okCentredLeft = barWidth / 2 - kButtonWidth / 2;
    okBtn->setDefault(true);
    okBtn->setAutoDefault(true);
    cancelBtn->setAutoDefault(false);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttonBar);
    setFixedWidth(kDialogWidth);
}

bool TUserFlashDlg::PrepareInstructions(const TInstruction& in) {
    setWindowTitle(in.caption);
    cancelBtn->setVisible(in.cancelVisible);
    // Without Cancel, OK moves to the centred position worked out in the constructor.
    okBtn->move(in.cancelVisible ? okDesignedLeft : okCentredLeft, 0);
    for (size_t i = 0; i < labels.size(); ++i) {
        // in.lines is indexed for every label, so it needs at least kInstructionLines entries; an
        // empty line hides its label.
        labels[i]->setText(in.lines[i]);
        labels[i]->setVisible(!in.lines[i].isEmpty());
    }
    // The picture is looked up among the resources by the instruction's number; when it is
    // missing, both fallback texts show instead.
    const QPixmap picture(QStringLiteral(":/IMAGE_%1").arg(in.number));
    image1->setPixmap(picture);
    noImageLabel->setVisible(picture.isNull());
    resourceLabel->setVisible(picture.isNull());
    // adjustSize shrinks the height to fit the lines still shown.
    adjustSize();
    // The result reports in.found, not whether the picture was found.
    return in.found;
}

void TUserFlashDlg::CloseFromOutside() {
    // Only an open dialog is rejected, so a call while it is closed does nothing.
    if (isVisible())
        reject();
}

void TUserFlashDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // On every showing the dialog is centred on the primary screen's free area after Qt has placed
    // it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
