// The main window's construction: menus, tool bar, content, status bar, dialogs and engines,
// and what happens when it is shown and closed.
#include "app/MainForm.h"

#include "app/AboutForm.h"
#include "app/Animate.h"
#include "app/MessageForm.h"
#include "app/UserFlashDlg.h"
#include "app/WindowResources.h"
#include "bootloader/BootLoader.h"
#include "bootloader/IdCodeDlg.h"
#include "bootloader/SimpleIdCodeDlg.h"
#include "comms/BaudRateDlg.h"
#include "comms/ComPortDlg.h"
#include "comms/FtdiDeviceLayer.h"
#include "comms/SerialPortBackend.h"
#include "comms/SerialUsbComms.h"
#include "comms/Settings.h"
#include "comms/UsbAdapterSearch.h"
#include "comms/UsbPortBackend.h"
#include "image/CalibDataDlg.h"
#include "image/CalibDataEditDlg.h"
#include "image/FlashInfoDlg.h"
#include "image/HexFileViewerDlg.h"
#include "subsystem/SubSystemSelectDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("Flash Programmer");
} // namespace

TMainForm::TMainForm(const QStringList& parameters, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      parameters_(parameters) {
    // Runs before the window icon and the tool bar and content pixmaps are loaded from ":/"
    // resources further down.
    InitWindowResources();
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(QStringLiteral(":/ProgramChip.png")));
    setAcceptDrops(true); // a firmware file dropped on the window opens as with "&Open..."
    // The order matters: FormCreate needs the recent-file actions from CreateMenus, the View menu
    // and statusLabel, and CreateDialogs sets the simulated-card label made by CreateStatusBar.
    CreateMenus();
    CreateToolBar();
    CreateContent();
    CreateStatusBar();
    FormCreate();
    CreateDialogs();
    // The dialog opens in the folder of the file already loaded, so repeated opens stay where the
    // operator last worked.
    askOpenFileName = [this] {
        const QString folder = QFileInfo(programFile.image.fileName).absolutePath();
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open"), folder,
                                            QStringLiteral("Hex Program File ( *.hex ) (*.hex)"));
    };
    // Overwrite is not confirmed because the chosen log is appended to, not replaced; the dialog
    // starts at the name ReadJobLog returns.
    askJobLogName = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Job Log"), ReadJobLog(),
                                            QStringLiteral("Job Log ( *.jsonl ) (*.jsonl);;All Files (*)"),
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    };
    auto* engineer = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E")), this);
    // Each press flips engineer mode, and the shortcut works while the window is active even with
    // every menu closed.
    connect(engineer, &QShortcut::activated, this, [this] { SetEngineerMode(!engineerMode_); });
    // Activating the layout first makes sizeHint count the menu bar, tool bar, content and status
    // bar; the window is then fixed at that size.
    layout()->activate();
    setFixedSize(sizeHint());
}

TMainForm::~TMainForm() {
    // The engine uses the port object, and the port object its two ports.
    delete bootLoader;
    bootLoader = nullptr;
    // comms is declared before the port members, so ordinary member destruction would free the
    // ports first; resetting it here ends it while they still exist. The boot loader is a Qt
    // child, and Qt deletes children only after these members are gone, which is why it is deleted
    // by hand above.
    comms.reset();
}

void TMainForm::CreateMenus() {
    fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    menuItemOpen = fileMenu->addAction(QStringLiteral("&Open..."), this, &TMainForm::MenuItemOpenClick);
    fileMenu->addSeparator();
    // The reference lets each new action be stored in the array, and each click passes its own
    // action, so MenuItemMRUFClick can tell the entries apart.
    for (QAction*& item : menuItemMRUF) {
        item = fileMenu->addAction(QString());
        connect(item, &QAction::triggered, this, [this, item] { MenuItemMRUFClick(item); });
    }
    fileMenu->addSeparator();
    menuItemExit = fileMenu->addAction(QStringLiteral("E&xit"), this, &TMainForm::MenuItemExitClick);

    // The Action menu's commands are the tool buttons'; the menu itself is never shown.
    actionMenu = menuBar()->addMenu(QStringLiteral("&Action"));
    menuItemProgram =
        actionMenu->addAction(QStringLiteral("&Program"), this, &TMainForm::ProgramToolButtonClick);
    menuItemErase = actionMenu->addAction(QStringLiteral("&Erase"), this, &TMainForm::EraseToolButtonClick);
    menuItemReadChipInfo = actionMenu->addAction(QStringLiteral("&Read Chip Info"));
    menuItemErase->setVisible(false);
    menuItemReadChipInfo->setVisible(false);
    actionMenu->menuAction()->setVisible(false);

    optionsMenu = menuBar()->addMenu(QStringLiteral("&Options"));
    menuItemComPort =
        optionsMenu->addAction(QStringLiteral("&COM Port..."), this, &TMainForm::ComPortMItemClick);
    menuItemBaudRate =
        optionsMenu->addAction(QStringLiteral("&Baud Rate..."), this, [this] { baudRateDlg->exec(); });
    optionsMenu->addSeparator();
    idCodeMItem = optionsMenu->addAction(QStringLiteral("&Use Recovery ID Code"));
    pageVerifyMItem = optionsMenu->addAction(QStringLiteral("&Page Verify"));
    disableWriteUsbMItem = optionsMenu->addAction(QStringLiteral("&Disable Write To USB Hardware"));
    showBootVersionMItem = optionsMenu->addAction(QStringLiteral("&Show Boot Version"));
    ignoreUsbMItem = optionsMenu->addAction(QStringLiteral("&Ignore USB Port"));
    for (QAction* item :
         {idCodeMItem, pageVerifyMItem, disableWriteUsbMItem, showBootVersionMItem, ignoreUsbMItem})
        item->setCheckable(true);
    // Three options are hidden from the operator; the write-to-USB one starts checked and, through
    // the handler below, stays checked.
    pageVerifyMItem->setVisible(false);
    disableWriteUsbMItem->setVisible(false);
    disableWriteUsbMItem->setChecked(true);
    ignoreUsbMItem->setVisible(false);
    optionsMenu->addSeparator();
    jobLogMItem = optionsMenu->addAction(QStringLiteral("Job &Log..."), this, &TMainForm::JobLogMItemClick);
    // Clicking it changes nothing, not even its check mark.
    connect(disableWriteUsbMItem, &QAction::toggled, disableWriteUsbMItem,
            [this] { disableWriteUsbMItem->setChecked(true); });
    // programFile is the object the boot loader was given, so the engine sees the page-verify
    // choice at its next operation.
    connect(pageVerifyMItem, &QAction::toggled, this, [this](bool on) { programFile.pageVerify = on; });
    // triggered fires only on the operator's clicks and stores the setting. toggled also fires
    // when FormShow sets the check from the stored setting, so the status-bar label follows both
    // without writing the setting back.
    connect(ignoreUsbMItem, &QAction::triggered, this, &TMainForm::IgnoreUSBMItemClick);
    connect(ignoreUsbMItem, &QAction::toggled, this, [this](bool on) { ignoreUsbLabel->setVisible(on); });

    viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    menuItemHexFile =
        viewMenu->addAction(QStringLiteral("&Hex File..."), this, &TMainForm::MenuItemHexFileClick);
    menuItemPcFlashInfo =
        viewMenu->addAction(QStringLiteral("&PC Flash Info..."), this, &TMainForm::MenuItemPcFlashInfoClick);

    helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    menuItemManual = helpMenu->addAction(QStringLiteral("&Manual"), this, [this] {
        // F1 is an application-wide shortcut, so it is ignored here while an operation holds the
        // window.
        if (!locked_)
            aboutForm->OpenManual();
    });
    menuItemManual->setShortcut(QKeySequence(Qt::Key_F1));
    menuItemManual->setShortcutContext(Qt::ApplicationShortcut);
    addAction(menuItemManual); // F1 works with the menu closed
    menuItemAbout = helpMenu->addAction(QStringLiteral("&About"), this, [this] { aboutForm->exec(); });
    // Visibility is decided each time the menu opens. The first check may start the viewer lookup,
    // and the item stays hidden until that lookup has answered.
    connect(helpMenu, &QMenu::aboutToShow, this,
            [this] { menuItemManual->setVisible(aboutForm->ManualAvailable()); });
}

void TMainForm::CreateToolBar() {
    QToolBar* toolBar = addToolBar(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(24, 24));
    // Hiding the toggle action and the window's context menu keeps the operator from hiding the
    // tool bar.
    toolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    fileOpenToolButton = toolBar->addAction(QIcon(QStringLiteral(":/OpenFile.png")),
                                            QStringLiteral("Open File"), this, &TMainForm::MenuItemOpenClick);
    separatorToolButton = toolBar->addSeparator();
    programToolButton =
        toolBar->addAction(QIcon(QStringLiteral(":/ProgramChip.png")), QStringLiteral("Program Chip"), this,
                           &TMainForm::ProgramToolButtonClick);
    eraseToolButton =
        toolBar->addAction(QIcon(QStringLiteral(":/EraseChip.png")), QStringLiteral("Erase Chip"), this,
                           &TMainForm::EraseToolButtonClick);
    readChipToolButton = toolBar->addAction(QIcon(QStringLiteral(":/ReadChip.png")),
                                            QStringLiteral("Read/Extract Chip Information"), this,
                                            &TMainForm::ReadChipToolButtonClick);
    // Only Open File is visible in a fresh window; the operation buttons and their separator start
    // hidden.
    for (QAction* button : {separatorToolButton, programToolButton, eraseToolButton, readChipToolButton})
        button->setVisible(false);
}

void TMainForm::CreateContent() {
    auto* content = new QWidget(this);
    filePicture = new QLabel(content);
    filePicture->setPixmap(QPixmap(QStringLiteral(":/FilePicture.png")));
    filePicture->setFixedSize(40, 44);
    boldFileNameLabel = new QLabel(content);
    QFont bold = boldFileNameLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    boldFileNameLabel->setFont(bold);
    boldFileNameLabel->setStyleSheet(QStringLiteral("color: blue"));
    boldFileNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    checkSumLabel = new QLabel(content);
    calChecksumLabel = new QLabel(content);
    fixChecksumButton = new QToolButton(content);
    fixCalChecksumButton = new QToolButton(content);
    for (QToolButton* fix : {fixChecksumButton, fixCalChecksumButton}) {
        fix->setText(QStringLiteral("Fix"));
        fix->setToolTip(QStringLiteral("Fix Checksum"));
    }
    connect(fixChecksumButton, &QToolButton::clicked, this, &TMainForm::FixChecksumButtonClick);
    connect(fixCalChecksumButton, &QToolButton::clicked, this, &TMainForm::FixCalChecksumButtonClick);
    // The checksum lines and their Fix buttons start hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{checkSumLabel, calChecksumLabel, fixChecksumButton,
                                                      fixCalChecksumButton})
        w->hide();

    programAnimate = new TAnimate(content);
    eraseAnimate = new TAnimate(content);
    programAnimate->hide();
    eraseAnimate->hide();
    bootModeLabel = new QLabel(QStringLiteral("Boot Version = ?"), content);
    bootModeLabel->hide();

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(filePicture, 0, Qt::AlignTop);
    auto* fileText = new QVBoxLayout;
    fileText->addWidget(boldFileNameLabel);
    auto* checksumGrid = new QGridLayout;
    checksumGrid->addWidget(checkSumLabel, 0, 0);
    checksumGrid->addWidget(fixChecksumButton, 0, 1);
    checksumGrid->addWidget(calChecksumLabel, 1, 0);
    checksumGrid->addWidget(fixCalChecksumButton, 1, 1);
    checksumGrid->setColumnStretch(2, 1);
    fileText->addLayout(checksumGrid);
    fileText->addStretch();
    fileRow->addLayout(fileText, 1);

    // Both animations share one place; at most one plays.
    auto* animations = new QGridLayout;
    animations->addWidget(programAnimate, 0, 0, Qt::AlignCenter);
    animations->addWidget(eraseAnimate, 0, 0, Qt::AlignCenter);
    // The 64-pixel row keeps room for the animation even while both are hidden, so starting one
    // does not move the other content.
    animations->setRowMinimumHeight(0, 64);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(14, 10, 14, 8);
    layout->addLayout(fileRow);
    layout->addStretch();
    layout->addLayout(animations);
    layout->addWidget(bootModeLabel, 0, Qt::AlignHCenter);
    // The content is fixed at 460 by 190, so the window size computed in the constructor does not
    // change with the labels' text.
    content->setFixedSize(460, 190);
    setCentralWidget(content);
}

void TMainForm::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    bar->addWidget(new QLabel(QStringLiteral("Status:"), bar));
    statusLabel = new QLabel(bar);
    bar->addWidget(statusLabel, 1);
    // The option is stored and its menu item hidden: the operator sees here why the USB
    // adapter is never used.
    ignoreUsbLabel = new QLabel(QStringLiteral("USB port ignored"), bar);
    ignoreUsbLabel->setToolTip(QStringLiteral("The USB adapter is not looked for; the serial port is used."));
    ignoreUsbLabel->hide();
    // Permanent widgets sit at the right in the order they are added: this label, the
    // simulated-card label, then the progress bar.
    bar->addPermanentWidget(ignoreUsbLabel);
    progressBar = new QProgressBar(bar);
    progressBar->setTextVisible(false);
    progressBar->setFixedWidth(150);
    // The bar starts empty on a scale of six steps.
    progressBar->setRange(0, 6);
    progressBar->setValue(0);
    // A training run must never pass for a real one.
    simulatedCardLabel = new QLabel(QStringLiteral("Simulated card"), bar);
    simulatedCardLabel->setStyleSheet(QStringLiteral("color: #b35900; font-weight: bold"));
    simulatedCardLabel->setToolTip(QStringLiteral("Operations run against a simulated card, not a panel"));
    simulatedCardLabel->hide();
    bar->addPermanentWidget(simulatedCardLabel);
    bar->addPermanentWidget(progressBar);
}

void TMainForm::FormCreate() {
    mruf = std::make_unique<TMruf>(menuItemMRUF);
    // The View menu's viewers are engineering functions and start hidden.
    viewMenu->menuAction()->setVisible(false);
    statusLabel->clear();
    CreateEngines();
}

void TMainForm::CreateEngines() {
    // The objects are built in dependency order: the two port back ends, with the USB one on its
    // device layer and this window; then comms over both ports; then the boot loader over the
    // loaded file and comms, with this window as both its operator interface and its observer.
    serialPort_ = std::make_unique<TSerialPortBackend>();
    usbLayer_ = std::make_unique<TFtdiDeviceLayer>(kKitVendorId, kKitProductId);
    usbPort_ = std::make_unique<TUsbPortBackend>(*usbLayer_, *this);
    comms = std::make_unique<TSerialUsbComms>(serialPort_.get(), usbPort_.get());
    bootLoader = new TBootLoader(programFile, *comms, *this, *this, this);
    // Qt calls slots in connection order, so the job record is written before the simulated card
    // is ended.
    connect(bootLoader, &TBootLoader::OperationEnded, this, &TMainForm::WriteJobRecord);
    connect(bootLoader, &TBootLoader::OperationEnded, this, &TMainForm::EndSimulatedCard);
}

void TMainForm::CreateDialogs() {
    hexFileViewerDlg = new THexFileViewerDlg(this);
    // The viewer is given the address of programFile's image, which stays the same member object
    // across loads.
    hexFileViewerDlg->SetImage(&programFile.image);
    comPortDlg = new TComPortDlg(this);
    // The label shows at start when the stored port choice is the simulated card.
    simulatedCardLabel->setVisible(comPortDlg->Choice().Simulated());
    baudRateDlg = new TBaudRateDlg(this);
    idCodeDlg = new TIdCodeDlg(this);
    aboutForm = new TAboutForm(this);
    simpleIdCodeDlg = new TSimpleIdCodeDlg(this);
    messageForm = new TMessageForm(this);
    subSystemSelectDlg = new TSubSystemSelectDlg(this);
    flashInfoDlg = new TFlashInfoDlg(this);
    userFlashDlg = new TUserFlashDlg(this);
    calibDataDlg = new TCalibDataDlg(this);
    calibDataEditDlg = new TCalibDataEditDlg(this);
    // These links let the flash info dialog reach the calibration dialog, and that dialog reach
    // its editor.
    flashInfoDlg->calibDlg = calibDataDlg;
    calibDataDlg->editor = calibDataEditDlg;
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Restoring from the task bar is not a new showing.
    if (!event->spontaneous())
        QTimer::singleShot(0, this, &TMainForm::FormShow);
}

void TMainForm::FormShow() {
    // The check comes from the stored setting, and its toggled handler shows or hides the
    // status-bar label.
    ignoreUsbMItem->setChecked(ReadIgnoreUsbPorts());
    // The frames are loaded on each non-spontaneous showing; a folder with no frames leaves that
    // animation empty.
    programAnimate->Open(QStringLiteral("ProgramDevice"));
    eraseAnimate->Open(QStringLiteral("EraseDevice"));
    // Known long before the operator opens the Help menu.
    aboutForm->StartViewerLookup();
    // State is reset first, so a showing without a command line keeps no options from an earlier
    // parse.
    ResetCommandLineState(commandLine);
    if (parameters_.isEmpty())
        return;
    ParseCommandLine(parameters_, commandLine);
    // The recent files must name the file from wherever the program is started next.
    const QString& name = parameters_.first();
    // parameters_ holds no program name, so first() is the file. For example, a run started as
    // "flashprog fw.hex -CAL cal.dat" in /work opens /work/fw.hex, and ParseCommandLine has
    // already read the calibration option.
    OpenProgramFile(name.isEmpty() ? name : QFileInfo(name).absoluteFilePath());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // While an operation runs only its own dialogs are answered; it ends the program itself.
    if (locked_ && !closing_) {
        // closing_ is what lets the engine's own close through while the window is still locked.
        event->ignore();
        return;
    }
    // Past the guard, the port is closed before the window goes, whether the close came from the
    // title bar or from Exit.
    comms->SetOpen(false);
    event->accept();
}

void TMainForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        minimised_ = isMinimized();
    QMainWindow::changeEvent(event);
}

void TMainForm::MenuItemExitClick() {
    comms->SetOpen(false);
    close();
}

void TMainForm::IgnoreUSBMItemClick() {
    // Only the stored setting is written here; the status-bar label follows the check through its
    // toggled handler.
    WriteIgnoreUsbPorts(ignoreUsbMItem->isChecked());
}
