#include "app/AboutForm.h"

#include "app/Version.h"

#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The desktop entry of the default PDF application, when it is installed.
QString DefaultPdfViewer() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        return {};
    }
    const QString desktopId = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    if (desktopId.isEmpty())
        return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
}

// Beside the program in the build tree; an installed program keeps it with its data.
QString DefaultManualFolder() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString dataFolder = QDir::cleanPath(programFolder + QStringLiteral("/../share/flashprog"));
    if (!QFileInfo::exists(programFolder + QStringLiteral("/manual.pdf")) &&
        QFileInfo::exists(dataFolder + QStringLiteral("/manual.pdf")))
        return dataFolder;
    return programFolder;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    manualFolder = DefaultManualFolder();
    findPdfViewer = DefaultPdfViewer;
    openInViewer = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };

    auto* title = new QLabel(QStringLiteral("Flash Programming Software"), this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Version"), this));
    versionLabel = new QLabel(this);
    versionRow->addWidget(versionLabel);
    versionRow->addStretch();
    yearLabel = new QLabel(this);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(title);
    layout->addLayout(versionRow);
    layout->addWidget(yearLabel);
    layout->addSpacing(8);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutForm::showEvent(QShowEvent* event) {
    versionLabel->setText(ProgramVersion());
    yearLabel->setText(QStringLiteral("Copyright %1").arg(QDate::currentDate().year()));
    QDialog::showEvent(event);
}

bool TAboutForm::ManualAvailable() {
    manualPath = QDir::cleanPath(manualFolder + QStringLiteral("/manual.pdf"));
    const bool manual = QFileInfo(manualPath).isFile();
    viewerPath = findPdfViewer ? findPdfViewer() : QString();
    const bool viewer = !viewerPath.isEmpty() && QFileInfo::exists(viewerPath);
    return manual && viewer;
}

void TAboutForm::OpenManual() {
    if (ManualAvailable())
        openInViewer(manualPath);
}
