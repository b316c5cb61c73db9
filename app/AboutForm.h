// The About box, and the operator manual: manual.pdf beside the program, opened in the
// desktop's PDF viewer when both are there.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // True exactly when the manual and a PDF viewer are both found; refreshes both paths.
    bool ManualAvailable();
    // Starts the viewer on the manual; does nothing when ManualAvailable is false.
    void OpenManual();

    // Where the manual is looked for: the program's folder, or share/flashprog beside it when
    // installed, unless a test says otherwise.
    QString manualFolder;
    // The desktop's PDF application ("xdg-mime query default application/pdf"), empty when none.
    std::function<QString()> findPdfViewer;
    // Opens a file in the viewer found; by default through the desktop's opener.
    std::function<void(const QString& file)> openInViewer;

    QString manualPath;
    QString viewerPath;
    QLabel* versionLabel = nullptr;
    QLabel* yearLabel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
