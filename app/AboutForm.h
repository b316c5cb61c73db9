// The About box, and the operator manual: manual.pdf beside the program, opened in the
// desktop's PDF viewer when both are there.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QProcess;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

    // True exactly when the manual and a PDF viewer are both found; refreshes both paths.
    bool ManualAvailable();
    // Starts the viewer on the manual; does nothing when ManualAvailable is false.
    void OpenManual();

    // Asks the desktop for its PDF application, once and in the background: the question
    // may take seconds and the window must not wait for it. Until the answer is in, the
    // manual is not offered.
    void StartViewerLookup();
    // The viewer as known without asking (a test's); no lookup runs after this.
    void SetViewer(const QString& path);

    // Where the manual is looked for: the program's folder, or share/flashprog beside it when
    // installed, unless a test says otherwise.
    QString manualFolder;
    // The question whose answer names the PDF application's desktop entry.
    QStringList viewerQuery{QStringLiteral("xdg-mime"), QStringLiteral("query"), QStringLiteral("default"),
                            QStringLiteral("application/pdf")};
    // Opens a file in the viewer found; by default through the desktop's opener.
    std::function<void(const QString& file)> openInViewer;

    QString manualPath;
    QString viewerPath;
    QLabel* versionLabel = nullptr;
    QLabel* yearLabel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ViewerQueryFinished();

    QProcess* viewerLookup_ = nullptr;
    bool viewerKnown_ = false;
};
