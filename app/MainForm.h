// The main window: menus, tool bar, status bar with progress, the loaded file's labels and the
// two animations. It owns the loaded file, the port object, the engines and the dialogs, and
// is the operator interface the engines report through. It holds no protocol logic: commands
// and port events go to the engines.
#pragma once

#include "app/CommandLine.h"
#include "app/Mruf.h"
#include "image/ProgramFile.h"
#include "operator/OperationObserver.h"
#include "operator/OperatorQuestions.h"

#include <QDateTime>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class TAboutForm;
class TAnimate;
class TBaudRateDlg;
class TBootLoader;
class TCalibDataDlg;
class TCalibDataEditDlg;
class TComPortDlg;
class TFlashInfoDlg;
class THexFileViewerDlg;
class TIdCodeDlg;
class TMessageForm;
class TPortBackend;
class TSerialUsbComms;
class TSimLauncher;
class TSimpleIdCodeDlg;
class TSubSystemSelectDlg;
class TUsbDeviceLayer;
class TUserFlashDlg;
struct TOperationRequest;
enum class TOperationOutcome;

class TMainForm : public QMainWindow, public TOperatorQuestions, public TOperationObserver {
    Q_OBJECT
public:
    // parameters: the command line after the program's name.
    explicit TMainForm(const QStringList& parameters, QWidget* parent = nullptr);
    ~TMainForm() override;

    // File commands.
    void OpenProgramFile(const QString& fileName);
    void MenuItemOpenClick();
    void MenuItemMRUFClick(QAction* item);
    void MenuItemExitClick();
    void IgnoreUSBMItemClick();
    // Options > "Job &Log...": the file every job's record is appended to.
    void JobLogMItemClick();
    // Operations, through the boot-loader engine.
    void ProgramToolButtonClick();
    void EraseToolButtonClick();
    void ReadChipToolButtonClick();
    // Engineering functions: the properties dialog, the hex viewer and the checksum repairs.
    void MenuItemPcFlashInfoClick();
    void MenuItemHexFileClick();
    void FixChecksumButtonClick();
    void FixCalChecksumButtonClick();
    // Shows what the operator's window keeps hidden (Ctrl+Shift+E toggles it).
    void SetEngineerMode(bool on);
    bool EngineerMode() const { return engineerMode_; }
    void SetMenusEnabled(bool on);
    bool Locked() const { return locked_; }

    // TOperatorQuestions
    void ShowMessageForm(TMessageKind kind, const QString& text) override;
    void ShowPlainMessage(const QString& text) override;
    bool ShowCaptionBox(const QString& text, const QString& caption, TBoxButtons buttons) override;
    void ShowChipInfo(const ProductInfo& fileInfo, const ProductInfo& chipInfo) override;
    bool ConfirmYesNo(const QString& text) override;
    bool ShowInstructionDialog(const TInstruction& in) override;
    void CloseInstructionPrompt() override;
    bool ShowSubSystemSelect(const SubSystemInfo& info, int& index) override;
    std::optional<TIdCodeChoice> ShowIdCodeSelection() override;
    std::optional<int32_t> ShowSelectPort(const QList<int32_t>& presentPorts) override;
    void ShowStatusText(const QString& text) override;
    void ShowProgress(int position, int maximum) override;
    void ShowBootVersionLabel(const QString& text) override;
    void ClearBootVersionLabel() override;
    void StartAnimation(TAnimation which) override;
    void StopAnimation(TAnimation which) override;
    void LockWindowForOperation() override;
    void ResetWindowAfterOperation() override;
    void ShowTitleProgress(int percent) override;
    void CloseProgram() override;

    // Asks for a file to open; the standard open dialog unless a test says otherwise.
    std::function<QString()> askOpenFileName;
    // Asks for the job log's file; empty for Cancel. A save dialog unless a test says otherwise.
    std::function<QString()> askJobLogName;
    // Called before a simulated card starts, with its flash (the loaded image) and its flashsim
    // options: tests add a dump file and faster timing, or make the card differ from the file.
    std::function<void(std::vector<uint8_t>& flash, QStringList& arguments)> prepareSimCard;

    TProgramFile programFile;
    TCommandLineState commandLine;
    std::unique_ptr<TMruf> mruf;

    // Menus and their items.
    QMenu* fileMenu = nullptr;
    QMenu* actionMenu = nullptr;
    QMenu* optionsMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* menuItemOpen = nullptr;
    std::array<QAction*, kMrufEntries> menuItemMRUF{};
    QAction* menuItemExit = nullptr;
    QAction* menuItemProgram = nullptr;
    QAction* menuItemErase = nullptr;
    QAction* menuItemReadChipInfo = nullptr;
    QAction* menuItemComPort = nullptr;
    QAction* menuItemBaudRate = nullptr;
    QAction* idCodeMItem = nullptr;
    QAction* pageVerifyMItem = nullptr;
    QAction* disableWriteUsbMItem = nullptr;
    QAction* showBootVersionMItem = nullptr;
    QAction* ignoreUsbMItem = nullptr;
    QAction* jobLogMItem = nullptr;
    QAction* menuItemHexFile = nullptr;
    QAction* menuItemPcFlashInfo = nullptr;
    QAction* menuItemManual = nullptr;
    QAction* menuItemAbout = nullptr;
    // Tool bar.
    QAction* fileOpenToolButton = nullptr;
    QAction* separatorToolButton = nullptr;
    QAction* programToolButton = nullptr;
    QAction* eraseToolButton = nullptr;
    QAction* readChipToolButton = nullptr;
    // Window content and status bar.
    QLabel* filePicture = nullptr;
    QLabel* boldFileNameLabel = nullptr;
    QLabel* checkSumLabel = nullptr;
    QLabel* calChecksumLabel = nullptr;
    QToolButton* fixChecksumButton = nullptr;
    QToolButton* fixCalChecksumButton = nullptr;
    QLabel* bootModeLabel = nullptr;
    TAnimate* programAnimate = nullptr;
    TAnimate* eraseAnimate = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* ignoreUsbLabel = nullptr;
    QLabel* simulatedCardLabel = nullptr; // shown while the port is the simulated card
    QProgressBar* progressBar = nullptr;
    // Dialogs, created once in this order and kept for the whole run.
    THexFileViewerDlg* hexFileViewerDlg = nullptr;
    TComPortDlg* comPortDlg = nullptr;
    TBaudRateDlg* baudRateDlg = nullptr;
    TIdCodeDlg* idCodeDlg = nullptr;
    TAboutForm* aboutForm = nullptr;
    TSimpleIdCodeDlg* simpleIdCodeDlg = nullptr;
    TMessageForm* messageForm = nullptr;
    TSubSystemSelectDlg* subSystemSelectDlg = nullptr;
    TFlashInfoDlg* flashInfoDlg = nullptr;
    TUserFlashDlg* userFlashDlg = nullptr;
    TCalibDataDlg* calibDataDlg = nullptr;
    TCalibDataEditDlg* calibDataEditDlg = nullptr;
    // The engines.
    std::unique_ptr<TSerialUsbComms> comms;
    TBootLoader* bootLoader = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void CreateMenus();
    void CreateToolBar();
    void CreateContent();
    void CreateStatusBar();
    void CreateDialogs();
    void CreateEngines();
    // The post-load part of the window: what a load resets, and what it turns on.
    void ResetImageDependentState();
    void ShowLoadResult();
    void SetProgrammingActions(bool on);
    void ShowFileChecksumRepaired();
    void ShowCalibrationRepaired(uint32_t fileChecksumBefore);
    void UpdateEngineerControls();
    TOperationRequest CurrentRequest() const;
    // Runs an operation over the chosen port: at once, or, for the simulated card, once a card
    // of its own for this operation has started.
    void RunOperation(OperationKind kind);
    void StartSimulatedCard(OperationKind kind, TOperationRequest request);
    void EndSimulatedCard();
    void ComPortMItemClick();
    // The record of the job that has just ended, appended to the chosen job log.
    void WriteJobRecord(TOperationOutcome outcome);

    QStringList parameters_;
    bool minimised_ = false;
    bool locked_ = false;
    bool closing_ = false;
    bool engineerMode_ = false;
    bool imageAnalysed_ = false; // the last load got as far as the product block
    bool checksumRepaired_ = false;
    bool calChecksumRepaired_ = false;
    std::unique_ptr<TPortBackend> serialPort_;
    std::unique_ptr<TUsbDeviceLayer> usbLayer_;
    std::unique_ptr<TPortBackend> usbPort_;
    TSimLauncher* simCard_ = nullptr; // the running operation's simulated card
    // The job being run, for its record: its kind, when it was asked for, the operator's last
    // message; whether the operator has been told that the job log cannot be written.
    OperationKind jobKind_ = okProgram;
    QDateTime jobStarted_;
    QString lastMessage_;
    bool jobLogFailureTold_ = false;
};
