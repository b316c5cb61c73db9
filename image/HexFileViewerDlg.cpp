/*
 * Shows a program image as a memory map in a fixed-width list, sixteen bytes per line, with the ID
 * code bytes below it. Both are rebuilt from the attached image each time the dialog is shown.
 */
#include "image/HexFileViewerDlg.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString HexDigits(uint32_t value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// An address outside the image reads as 0xFF, so lines running past the end show erased bytes.
uint8_t ByteAt(const ProgramImage& image, int64_t address) {
    return address >= 0 && address < static_cast<int64_t>(image.bytes.size())
               ? image.bytes[static_cast<size_t>(address)]
               : 0xFF;
}

} // namespace

THexFileViewerDlg::THexFileViewerDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Hex File Viewer"));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(new QLabel(QStringLiteral("File:"), frame));
    inner->addWidget(new QLabel(QStringLiteral("Memory Map"), frame));
    memoryList = new QListWidget(frame);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPixelSize(14);
    memoryList->setFont(fixed);
    memoryList->setUniformItemSizes(true);
    // A line is 5 address digits, 2 blanks and 16 times a blank and two digits, 55 characters, so
    // 56 characters plus a margin fit it.
    memoryList->setMinimumSize(
        memoryList->fontMetrics().horizontalAdvance(QString(56, QLatin1Char('0'))) + 40, 360);
    inner->addWidget(memoryList);

    idCodeLabel = new QLabel(this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(idCodeLabel);
    layout->addWidget(close, 0, Qt::AlignRight);
}

QStringList THexFileViewerDlg::MemoryMapLines(const ProgramImage& image) {
    QStringList lines;
    // Lines start at range.start in steps of 16, so the last line can show bytes past range.top;
    // start 0 and top 0x1F give two lines.
    for (int64_t a = image.range.start; a <= image.range.top; a += 16) {
        QString line = HexDigits(static_cast<uint32_t>(a), 5) + QStringLiteral("  ");
        for (int i = 0; i < 16; ++i)
            line += QLatin1Char(' ') + HexDigits(ByteAt(image, a + i), 2);
        lines << line;
    }
    return lines;
}

QString THexFileViewerDlg::IdCodeLine(const ProgramImage& image) {
    QStringList bytes;
    // One two-digit byte per ID code address, in the order the range lists them.
    for (int32_t address : image.range.idCodeAddresses)
        bytes << HexDigits(ByteAt(image, address), 2);
    return QStringLiteral("ID Code = ") + bytes.join(QLatin1Char(' '));
}

void THexFileViewerDlg::showEvent(QShowEvent* event) {
    memoryList->clear();
    // With no image the list stays empty and the ID code label keeps its earlier text.
    memoryList->setEnabled(false);
    if (image_) {
        memoryList->addItems(MemoryMapLines(*image_));
        idCodeLabel->setText(IdCodeLine(*image_));
    }
    memoryList->setEnabled(true);
    QDialog::showEvent(event);
}
