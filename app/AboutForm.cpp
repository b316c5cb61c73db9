/*
 * Builds the About dialog and decides whether the operator manual can be offered and opened. The
 * version and year labels are filled on each showing, not at construction. The manual is offered
 * only when manual.pdf is a file under manualFolder and viewerPath names an existing file.
 * viewerPath comes either from SetViewer or from one background run of viewerQuery, whose output
 * ViewerQueryFinished turns into a desktop-entry path. Until that run ends, ManualAvailable
 * returns false, and each call to it starts the run if none has started yet.
 */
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
#include <utility>

namespace {

// Beside the program in the build tree; an installed program keeps it with its data.
QString DefaultManualFolder() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    // cleanPath resolves the "..", so a program in /opt/fp/bin gives /opt/fp/share/flashprog.
    const QString dataFolder = QDir::cleanPath(programFolder + QStringLiteral("/../share/flashprog"));
    if (!QFileInfo::exists(programFolder + QStringLiteral("/manual.pdf")) &&
        QFileInfo::exists(dataFolder + QStringLiteral("/manual.pdf")))
        return dataFolder;
    // The program folder is also the answer when neither folder holds the manual, and
    // ManualAvailable then reports false.
    return programFolder;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    manualFolder = DefaultManualFolder();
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

// A lookup still running is ended with the form; its end must not reach a form that is going.
TAboutForm::~TAboutForm() {
    // Disconnecting every link from the process to this form keeps ViewerQueryFinished and the
    // error lambda from running while the QObject base later deletes the child process.
    if (viewerLookup_ != nullptr)
        viewerLookup_->disconnect(this);
}

void TAboutForm::showEvent(QShowEvent* event) {
    versionLabel->setText(ProgramVersion());
    yearLabel->setText(QStringLiteral("Copyright %1").arg(QDate::currentDate().year()));
    QDialog::showEvent(event);
}

bool TAboutForm::ManualAvailable() {
    manualPath = QDir::cleanPath(manualFolder + QStringLiteral("/manual.pdf"));
    const bool manual = QFileInfo(manualPath).isFile();
    StartViewerLookup();
    const bool viewer = !viewerPath.isEmpty() && QFileInfo::exists(viewerPath);
    return manual && viewer;
}

void TAboutForm::OpenManual() {
    if (ManualAvailable())
        openInViewer(manualPath);
}

void TAboutForm::StartViewerLookup() {
    if (viewerKnown_ || viewerLookup_ != nullptr || viewerQuery.isEmpty())
        return;
    viewerLookup_ = new QProcess(this);
    connect(viewerLookup_, &QProcess::finished, this, &TAboutForm::ViewerQueryFinished);
    // finished is not emitted when the program cannot start, so only that error is routed here;
    // other errors are followed by finished.
    connect(viewerLookup_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ViewerQueryFinished();
    });
    viewerLookup_->start(viewerQuery.first(), viewerQuery.mid(1));
}

void TAboutForm::SetViewer(const QString& path) {
    viewerPath = path;
    // Marking the viewer known stops new lookups and makes a lookup that is already running drop
    // its answer.
    viewerKnown_ = true;
}

// The answer is a desktop entry's name; the viewer counts as present when that entry is.
void TAboutForm::ViewerQueryFinished() {
    // Clearing the member first means a later call with no run in progress returns at once.
    QProcess* lookup = std::exchange(viewerLookup_, nullptr);
    if (lookup == nullptr)
        return;
    // deleteLater is used because this runs inside the process's own signal.
    lookup->deleteLater();
    if (viewerKnown_)
        return;
    // This is set even when the run fails, so a failed lookup is not repeated and the manual stays
    // unoffered.
    viewerKnown_ = true;
    if (lookup->exitStatus() != QProcess::NormalExit || lookup->exitCode() != 0 ||
        lookup->error() == QProcess::FailedToStart)
        return;
    // For example, the output "viewer.desktop\n" becomes "viewer.desktop", which locate searches
    // for in the applications folders; the path is empty when none of them holds it.
    const QString desktopId = QString::fromLocal8Bit(lookup->readAllStandardOutput()).trimmed();
    if (!desktopId.isEmpty())
        viewerPath = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
}
