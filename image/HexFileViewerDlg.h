// "Hex File Viewer": the used part of the loaded image as a memory map, sixteen bytes a line,
// and the seven bytes at the boot loader's ID code addresses. It never changes the image.
#pragma once

#include "image/ProgramImage.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;

class THexFileViewerDlg : public QDialog {
    Q_OBJECT
public:
    explicit THexFileViewerDlg(QWidget* parent = nullptr);

    // The image shown at every showing; it must outlive the dialog.
    void SetImage(const ProgramImage* image) { image_ = image; }

    static QStringList MemoryMapLines(const ProgramImage& image);
    static QString IdCodeLine(const ProgramImage& image);

    QListWidget* memoryList = nullptr;
    QLabel* idCodeLabel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const ProgramImage* image_ = nullptr;
};
