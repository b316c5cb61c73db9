// The main window's states: idle, after a clean load, after failed loads, while an operation
// runs and after it; the command line, the checksum repairs, the engineering mode and the
// Help menu.
#include "GuiFixtures.h"
#include "GuiTestSupport.h"
#include "app/AboutForm.h"
#include "app/Animate.h"
#include "app/MainForm.h"
#include "bootloader/IdCodeDlg.h"
#include "comms/ComPortDlg.h"
#include "comms/SelectPortDlg.h"
#include "comms/Settings.h"
#include "image/Checksums.h"
#include "image/FlashInfoDlg.h"
#include "tools/HexWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

namespace {

// A menu counts as shown in the menu bar when its menuAction is visible.
bool MenuShown(QMenu* menu) {
    return menu->menuAction()->isVisible();
}
// A shown menu's title follows the menu; a hidden one's title action always reads as disabled.
bool MenuEnabled(QMenu* menu) {
    return menu->isEnabled() && (!MenuShown(menu) || menu->menuAction()->isEnabled());
}

// Shows the window and waits until its start-up (and any load it does) is over.
void ShowAndSettle(TMainForm& form) {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(20);
}

// Reads a stored option directly from the user-scope INI settings under the 'Settings/' group.
// Tests can then check what the window wrote rather than what it displays.
QString Setting(const QString& name) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norlacor"));
    return settings.value(QStringLiteral("Settings/") + name).toString();
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in '_data' supplies the rows for the slot
// of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void IdleWithoutFile() {
        TSettingsSandbox settings;
        TMainForm form({});
        ShowAndSettle(form);
        QCOMPARE(form.windowTitle(), QStringLiteral("Flash Programmer"));
        QVERIFY(!form.programToolButton->isVisible());
        QVERIFY(!form.separatorToolButton->isVisible());
        QVERIFY(!form.eraseToolButton->isVisible());
        QVERIFY(!form.readChipToolButton->isVisible());
        QVERIFY(form.fileOpenToolButton->isEnabled());
        // Before any file is loaded, only the File, Options and Help menus are offered. Action and
        // View stay hidden outside the engineering mode.
        for (QMenu* menu : {form.fileMenu, form.optionsMenu, form.helpMenu})
            QVERIFY(MenuShown(menu) && MenuEnabled(menu));
        QVERIFY(!MenuShown(form.actionMenu));
        QVERIFY(!MenuShown(form.viewMenu));
        QVERIFY(!form.pageVerifyMItem->isVisible() && !form.pageVerifyMItem->isChecked());
        // Disable-write-USB starts checked even though the operator cannot see it.
        QVERIFY(!form.disableWriteUsbMItem->isVisible() && form.disableWriteUsbMItem->isChecked());
        QVERIFY(!form.ignoreUsbMItem->isVisible() && !form.ignoreUsbMItem->isChecked());
        QVERIFY(form.idCodeMItem->isVisible() && !form.idCodeMItem->isChecked());
        QVERIFY(form.showBootVersionMItem->isVisible() && !form.showBootVersionMItem->isChecked());
        // With no file loaded in this settings sandbox, no recent-file entry is shown.
        for (QAction* item : form.menuItemMRUF)
            QVERIFY(!item->isVisible());
        QVERIFY(form.statusLabel->text().isEmpty());
        QVERIFY(!form.bootModeLabel->isVisible());
        QVERIFY(!form.programAnimate->isVisible() && !form.eraseAnimate->isVisible());
        // No override cursor means no wait cursor is left over from start-up.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        SaveScreenshot(&form, QStringLiteral("main-idle"));
    }

    void CleanLoadFromTheCommandLine() {
        TSettingsSandbox settings;
        const QString path = ExamplePath(QStringLiteral("controller-256k.hex"));
        TMainForm form({path});
        TModalAnswerer answers;
        ShowAndSettle(form);
        // A clean load opens no message window at all.
        QVERIFY(answers.seen.empty());
        QCOMPARE(form.boldFileNameLabel->text(), QStringLiteral("controller-256k.hex"));
        QCOMPARE(form.filePicture->toolTip(), QFileInfo(path).absolutePath());
        QVERIFY(form.programToolButton->isVisible() && form.programToolButton->isEnabled());
        QVERIFY(form.separatorToolButton->isVisible());
        // The Action menu is enabled by the load but stays out of the menu bar until the
        // engineering mode shows it.
        QVERIFY(MenuEnabled(form.actionMenu) && !MenuShown(form.actionMenu));
        QVERIFY(!MenuShown(form.viewMenu));
        // The page-verify check mark and the loaded file's pageVerify flag are set together.
        QVERIFY(form.pageVerifyMItem->isChecked() && form.programFile.pageVerify);
        QVERIFY(!form.eraseToolButton->isVisible());
        QVERIFY(form.menuItemMRUF[0]->isVisible());
        // The recent-file entry keeps the full path, not the bare name shown in the bold label.
        QCOMPARE(TMruf::NameOfItem(form.menuItemMRUF[0]), path);
        QVERIFY(!form.menuItemMRUF[1]->isVisible());
        // The dialogs got the file's record and ID code; the Chip column waits for a chip read.
        QVERIFY(!form.flashInfoDlg->ChipColumnVisible());
        // The ID code dialog's first field shows the file's first ID byte in hexadecimal.
        QCOMPARE(form.idCodeDlg->edits[0]->text(), QStringLiteral("4E"));
        SaveScreenshot(&form, QStringLiteral("main-loaded"));
    }

    void FailedLoadsLeaveProgrammingOff_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Each row fails the load at a different stage, and the row names the single message
        // expected for that failure.
        QTest::newRow("record fails validation")
            << QByteArray("garbage\n") << "Invalid file record identifier";
        QTest::newRow("no end-of-file record")
            << QByteArray(":0400000001020304F2\n") << "No EOF record found";
        QTest::newRow("address out of range")
            << QByteArray(":020000040010EA\n:00000001FF\n") << "Extended address out of range";
        // Sound records on a page of the 16K layout, without the guard bytes of a product block.
        QTest::newRow("no product block")
            << QByteArray(":10C00000000102030405060708090A0B0C0D0E0FB8\n:00000001FF\n") << "Invalid File";
    }
    void FailedLoadsLeaveProgrammingOff() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TSettingsSandbox settings;
        QTemporaryDir dir;
        // A good file is loaded first so that the failed load must visibly turn programming back
        // off.
        const QString good = WriteFixture(dir, QStringLiteral("good.hex"));
        const QString bad = WriteTestFile(dir, QStringLiteral("bad.hex"), content);
        TMainForm form({good});
        ShowAndSettle(form);
        QVERIFY(form.programToolButton->isVisible());
        TModalAnswerer answers;
        form.OpenProgramFile(bad);
        // When a row names a message, that must be the only message window opened by the failed
        // load.
        if (!message.isEmpty()) {
            QCOMPARE(answers.Texts(), QStringList{message});
        }
        QVERIFY(!form.programToolButton->isVisible());
        QVERIFY(!form.separatorToolButton->isVisible());
        QVERIFY(!MenuEnabled(form.actionMenu));
        QVERIFY(!form.pageVerifyMItem->isChecked());
        // The failed file's name still replaces the previous one in the bold label.
        QCOMPARE(form.boldFileNameLabel->text(), QStringLiteral("bad.hex"));
        // A file that fails to load still goes to the top of the recent files.
        QCOMPARE(TMruf::NameOfItem(form.menuItemMRUF[0]), bad);
        // The good file moves down to the second recent entry.
        QCOMPARE(TMruf::NameOfItem(form.menuItemMRUF[1]), good);
        SaveScreenshot(&form, QStringLiteral("main-failed"));
    }

    void MissingFileLoadsNothingSilently() {
        TSettingsSandbox settings;
        // A missing command-line file gets no message. Its name is still shown and listed, but
        // programming is not offered.
        TMainForm form({QStringLiteral("/nonexistent/gone.hex")});
        TModalAnswerer answers;
        ShowAndSettle(form);
        QVERIFY(answers.seen.empty());
        QCOMPARE(form.boldFileNameLabel->text(), QStringLiteral("gone.hex"));
        QVERIFY(!form.programToolButton->isVisible());
        QCOMPARE(TMruf::NameOfItem(form.menuItemMRUF[0]), QStringLiteral("/nonexistent/gone.hex"));
    }

    // Listed with its folder, so that a start from elsewhere still finds it.
    void RelativeCommandLineFileIsListedWithItsFolder() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        const QString path = WriteFixture(dir, QStringLiteral("small.hex"));
        const QString started = QDir::currentPath();
        // The current folder is changed so that the bare name 'small.hex' resolves to the fixture.
        QVERIFY(QDir::setCurrent(dir.path()));
        {
            // The inner scope destroys this form before the current folder is restored.
            TMainForm form({QStringLiteral("small.hex")});
            ShowAndSettle(form);
            QVERIFY(form.programFile.programmingActionsOn);
            // The recent entry stores the absolute path, not the relative name given on the
            // command line.
            QCOMPARE(TMruf::NameOfItem(form.menuItemMRUF[0]), QFileInfo(path).absoluteFilePath());
        }
        QVERIFY(QDir::setCurrent(started));
        // A fresh form started from the original folder reads the recent list the first form
        // stored. Triggering the entry must still load the file.
        TMainForm form({});
        ShowAndSettle(form);
        QVERIFY(form.menuItemMRUF[0]->isVisible());
        form.menuItemMRUF[0]->trigger();
        QVERIFY(form.programFile.programmingActionsOn);
    }

    void CommandLineIdCodeHoldsForTheFirstFileOnly() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        const QString path = WriteFixture(dir, QStringLiteral("small.hex"));
        // The '-cal' argument between them names a missing path, and the '-id' argument's seven
        // hex bytes are still taken as the ID code.
        TMainForm form(
            {path, QStringLiteral("-cal /nonexistent"), QStringLiteral("-id 01 02 03 04 05 06 A7")});
        ShowAndSettle(form);
        QVERIFY(form.commandLine.idGiven);
        QCOMPARE(form.programFile.idCodeInUse, (TIdCode{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xA7}));
        QCOMPARE(form.idCodeDlg->edits[6]->text(), QStringLiteral("A7"));
        // askOpenFileName is replaced so that the Open command loads path without showing a file
        // dialog.
        form.askOpenFileName = [path] { return path; };
        form.MenuItemOpenClick();
        // The second load drops the command-line code, and the file's own ID code is used again.
        QVERIFY(!form.commandLine.idGiven);
        QCOMPARE(form.programFile.idCodeInUse, SmallSpec().idCode);
    }

    void MalformedIdCodeIsIgnored() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        const QString path = WriteFixture(dir, QStringLiteral("small.hex"));
        // This argument spells the option and the last byte in a different case from the accepted
        // '-id ... A7' above. It is ignored as a whole, and the file's own code stays in use.
        TMainForm form({path, QStringLiteral("-ID 01 02 03 04 05 06 a7")});
        ShowAndSettle(form);
        QVERIFY(!form.commandLine.idGiven);
        QCOMPARE(form.programFile.idCodeInUse, SmallSpec().idCode);
    }

    void RecentFileThatVanishedIsReported() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        const QString path = WriteFixture(dir, QStringLiteral("small.hex"));
        TMainForm form({path});
        ShowAndSettle(form);
        // The file is removed after loading, so the recent entry now names a file that is gone.
        QFile::remove(path);
        TModalAnswerer answers;
        form.menuItemMRUF[0]->trigger();
        QCOMPARE(answers.Texts(), QStringList{QStringLiteral("File does not exist")});
        QCOMPARE(answers.Titles(), QStringList{QStringLiteral("Error")});
        // The vanished file's entry stays at the top of the recent list.
        QCOMPARE(TMruf::NameOfItem(form.menuItemMRUF[0]), path);
    }

    void IgnoreUsbIsStoredAndRestored() {
        TSettingsSandbox settings;
        {
            TMainForm form({});
            ShowAndSettle(form);
            form.ignoreUsbMItem->trigger();
            QCOMPARE(Setting(QStringLiteral("IgnoreUsbPorts")), QStringLiteral("1"));
        }
        TMainForm form({});
        ShowAndSettle(form);
        QVERIFY(form.ignoreUsbMItem->isChecked());
        // The item is hidden from the operator; the status bar says why the adapter is not used.
        QVERIFY(!form.ignoreUsbMItem->isVisible());
        QVERIFY(form.ignoreUsbLabel->isVisible());
        QCOMPARE(form.ignoreUsbLabel->text(), QStringLiteral("USB port ignored"));
        // Unchecking writes '0' and removes the status-bar notice.
        form.ignoreUsbMItem->trigger();
        QCOMPARE(Setting(QStringLiteral("IgnoreUsbPorts")), QStringLiteral("0"));
        QVERIFY(!form.ignoreUsbLabel->isVisible());
    }

    void LockedWhileAnOperationRuns() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        TMainForm form({WriteFixture(dir, QStringLiteral("small.hex"))});
        ShowAndSettle(form);
        // Starting the animation and locking the window reproduce the state of a running operation
        // without needing a device.
        form.StartAnimation(TAnimation::Program);
        form.LockWindowForOperation();
        QVERIFY(!form.fileOpenToolButton->isEnabled() && !form.programToolButton->isEnabled());
        // All five menus are disabled, including View and Action, which are hidden outside the
        // engineering mode.
        for (QMenu* menu : {form.fileMenu, form.actionMenu, form.optionsMenu, form.viewMenu, form.helpMenu})
            QVERIFY(!MenuEnabled(menu));
        QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        QVERIFY(form.programAnimate->isVisible() && form.programAnimate->Playing());
        form.ShowStatusText(QStringLiteral("Program Page"));
        // The first argument is the progress value and the second the maximum, as the two checks
        // below show.
        form.ShowProgress(3, 17);
        QCOMPARE(form.progressBar->maximum(), 17);
        QCOMPARE(form.progressBar->value(), 3);
        form.ShowTitleProgress(18);
        SaveScreenshot(&form, QStringLiteral("main-programming"));
        // Closing the window is refused while the operation runs.
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());

        // After the reset, the tool buttons and menus are usable again, the wait cursor and
        // animation are gone, the progress bar is back to 0 and the title is plain again.
        form.ResetWindowAfterOperation();
        QVERIFY(form.fileOpenToolButton->isEnabled() && form.programToolButton->isEnabled());
        for (QMenu* menu : {form.fileMenu, form.actionMenu, form.optionsMenu, form.viewMenu, form.helpMenu})
            QVERIFY(MenuEnabled(menu));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(!form.programAnimate->isVisible() && !form.programAnimate->Playing());
        QVERIFY(form.statusLabel->text().isEmpty());
        QCOMPARE(form.progressBar->value(), 0);
        QCOMPARE(form.windowTitle(), QStringLiteral("Flash Programmer"));
        QVERIFY(form.programToolButton->isVisible());
        // Once unlocked, closing is accepted.
        QVERIFY(form.close());
    }

    void BootVersionLabelKeepsItsPlace() {
        TSettingsSandbox settings;
        TMainForm form({});
        ShowAndSettle(form);
        // After being cleared, the label stays visible with empty text, so it keeps its place in
        // the status bar.
        form.ShowBootVersionLabel(QStringLiteral("Boot Version = VER.1.00"));
        QVERIFY(form.bootModeLabel->isVisible());
        form.ClearBootVersionLabel();
        QVERIFY(form.bootModeLabel->isVisible());
        QVERIFY(form.bootModeLabel->text().isEmpty());
    }

    void EngineerModeShowsTheHiddenCommands() {
        TSettingsSandbox settings;
        TMainForm form({ExamplePath(QStringLiteral("controller-256k.hex"))});
        ShowAndSettle(form);
        // Ctrl+Shift+E switches the engineering mode on.
        QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(form.EngineerMode());
        QVERIFY(MenuShown(form.viewMenu));
        QVERIFY(form.menuItemHexFile->isEnabled() && form.menuItemPcFlashInfo->isEnabled());
        QVERIFY(form.eraseToolButton->isVisible() && form.readChipToolButton->isVisible());
        QVERIFY(form.ignoreUsbMItem->isVisible() && form.pageVerifyMItem->isVisible());
        // The Action menu stays hidden even in the engineering mode.
        QVERIFY(!MenuShown(form.actionMenu));
        // A clean file has nothing to repair.
        QVERIFY(!form.fixChecksumButton->isVisible() && !form.checkSumLabel->isVisible());
        SaveScreenshot(&form, QStringLiteral("main-engineer"));
        // Leaving the mode hides the View menu and the erase button again.
        form.SetEngineerMode(false);
        QVERIFY(!MenuShown(form.viewMenu));
        QVERIFY(!form.eraseToolButton->isVisible());
    }

    void RepairingTheFileChecksumOffersProgramming() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        // The fixture is written with a wrong file checksum, so the load refuses the file with a
        // message and programming is not offered.
        const QString path = WriteFixture(dir, QStringLiteral("wrong.hex"), TFixtureFault::FileChecksum);
        TModalAnswerer answers;
        TMainForm form({path});
        ShowAndSettle(form);
        QCOMPARE(answers.Texts(), QStringList{QStringLiteral("Failed To Open File")});
        QVERIFY(!form.programToolButton->isVisible());
        // The repair button appears only in the engineering mode.
        QVERIFY(!form.fixChecksumButton->isVisible());
        form.SetEngineerMode(true);
        QVERIFY(form.fixChecksumButton->isVisible());
        QVERIFY(!form.fixCalChecksumButton->isVisible());
        QCOMPARE(form.fixChecksumButton->toolTip(), QStringLiteral("Fix Checksum"));
        // Before the repair, the label shows the checksum stored in the file, not the computed
        // one.
        QCOMPARE(form.checkSumLabel->text(),
                 QStringLiteral("File Checksum = %1").arg(form.programFile.fileInfo.checksum));
        SaveScreenshot(&form, QStringLiteral("main-checksum-wrong"));

        // The click writes the computed checksum into the image. The label then shows that value,
        // the button hides and programming is offered.
        QTest::mouseClick(form.fixChecksumButton, Qt::LeftButton);
        const uint32_t computed = form.programFile.computedFileChecksum;
        QCOMPARE(ReadStoredFileChecksum(form.programFile.image), computed);
        QCOMPARE(form.checkSumLabel->text(), QStringLiteral("File Checksum = %1").arg(computed));
        QVERIFY(form.checkSumLabel->isVisible());
        QVERIFY(!form.fixChecksumButton->isVisible());
        QVERIFY(form.programToolButton->isVisible());
        // A repaired file is verified page by page like any clean one.
        QVERIFY(form.pageVerifyMItem->isChecked() && form.programFile.pageVerify);
        // The repair stays shown after leaving the engineering mode; a new load clears it.
        form.SetEngineerMode(false);
        QVERIFY(form.checkSumLabel->isVisible());
        // Loading the same file again reads the faulty checksum from disk, and the repair label is
        // cleared.
        form.OpenProgramFile(path);
        QVERIFY(!form.checkSumLabel->isVisible());
    }

    void RepairingTheCalibrationChecksum() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        // Only the calibration checksum is wrong here, so only its repair button is offered.
        const QString path = WriteFixture(dir, QStringLiteral("cal.hex"), TFixtureFault::CalibChecksum);
        TModalAnswerer answers;
        TMainForm form({path});
        ShowAndSettle(form);
        QCOMPARE(answers.Texts(), QStringList{QStringLiteral("Failed To Open File")});
        form.SetEngineerMode(true);
        QVERIFY(!form.fixChecksumButton->isVisible());
        QVERIFY(form.fixCalChecksumButton->isVisible());
        QTest::mouseClick(form.fixCalChecksumButton, Qt::LeftButton);
        // CalibChecksumWrong reports false once the repair has been made.
        QVERIFY(!CalibChecksumWrong(form.programFile.fileInfo));
        QCOMPARE(form.calChecksumLabel->text(),
                 QStringLiteral("Calib Checksum = %1").arg(ComputeCalibChecksum(form.programFile.fileInfo)));
        // The stored file checksum was right: it follows the repaired copy in the block and
        // is shown, and programming is offered.
        const ProgramImage& image = form.programFile.image;
        QCOMPARE(ReadStoredFileChecksum(image), ComputeFileChecksum(image, form.programFile.fileInfo));
        QCOMPARE(form.checkSumLabel->text(),
                 QStringLiteral("File Checksum = %1").arg(form.programFile.fileInfo.checksum));
        QVERIFY(form.checkSumLabel->isVisible() && !form.fixChecksumButton->isVisible());
        QVERIFY(form.programToolButton->isVisible());
        QVERIFY(form.pageVerifyMItem->isChecked());
    }

    // Pressing OK in the properties dialog applies its calibration data as an edit, which
    // repairs the calibration checksum like the Fix button.
    void CalibrationEditMakesARefusedFileProgrammable() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        const QString path = WriteFixture(dir, QStringLiteral("cal.hex"), TFixtureFault::CalibChecksum);
        TModalAnswerer answers;
        TMainForm form({path});
        ShowAndSettle(form);
        form.SetEngineerMode(true);
        QVERIFY(!form.programToolButton->isVisible());
        // The properties dialog is answered with OK, which applies its calibration data to the
        // file.
        answers.script.push_back(TModalAnswerer::Press(QStringLiteral("OK")));
        form.menuItemPcFlashInfo->trigger();
        // The last modal seen must be the properties dialog that the scripted OK went to.
        QCOMPARE(answers.Titles().last(), QStringLiteral("Flash Programming Properties"));
        QVERIFY(!CalibChecksumWrong(form.programFile.fileInfo));
        QVERIFY(!form.fixCalChecksumButton->isVisible());
        QVERIFY(form.calChecksumLabel->isVisible());
        QVERIFY(form.programToolButton->isVisible());
        const ProgramImage& image = form.programFile.image;
        QCOMPARE(ReadStoredFileChecksum(image), ComputeFileChecksum(image, form.programFile.fileInfo));
    }

    void RepairNeedsBothChecksumsRight() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        // A wrong calibration copy without the file checksum corrected: both are wrong.
        ProgramImage image = BuildExampleImage(SmallSpec());
        // XOR with 0x01 flips the lowest bit of the byte 40 bytes past blockAddress. The written
        // byte then differs from the built image's byte in that bit only.
        image.bytes[static_cast<size_t>(image.range.blockAddress + 40)] ^= 0x01;
        const QString path = WriteTestFile(dir, QStringLiteral("both.hex"), WriteIntelHex(image));
        TModalAnswerer answers;
        TMainForm form({path});
        ShowAndSettle(form);
        form.SetEngineerMode(true);
        QVERIFY(form.fixChecksumButton->isVisible() && form.fixCalChecksumButton->isVisible());
        // Repairing the calibration checksum alone leaves the file checksum wrong, so programming
        // is still withheld.
        QTest::mouseClick(form.fixCalChecksumButton, Qt::LeftButton);
        QVERIFY(!form.programToolButton->isVisible());
        // Once the file checksum is also repaired, programming is offered.
        QTest::mouseClick(form.fixChecksumButton, Qt::LeftButton);
        QVERIFY(form.programToolButton->isVisible());
    }

    void FailedOperationKeepsTheFileLoaded() {
        TSettingsSandbox settings;
        // The stored serial port path does not exist, so opening the port must fail.
        WriteComPortPath(QStringLiteral("/nonexistent/tty-flashsim"));
        QTemporaryDir dir;
        TMainForm form({WriteFixture(dir, QStringLiteral("small.hex"))});
        ShowAndSettle(form);
        // USB is ignored so that the operation goes to the stored serial port.
        form.ignoreUsbMItem->setChecked(true);
        TModalAnswerer answers;
        form.programToolButton->trigger();
        // The operation reports from the background, so the test waits for the Confirm box, which
        // has no scripted answer, and then the two errors.
        QVERIFY(WaitFor([&] { return answers.seen.size() >= 3; }));
        // The short extra wait lets the window finish resetting after the last error before it is
        // checked.
        QTest::qWait(20);
        QCOMPARE(answers.Titles(), (QStringList{"Confirm", "Error", "Error"}));
        QVERIFY(answers.seen[0].text.startsWith(QStringLiteral("Please ensure a full backup")));
        QCOMPARE(answers.seen[1].text,
                 QStringLiteral("Error - Unable to open the selected COM PORT /nonexistent/tty-flashsim"));
        QCOMPARE(answers.seen[2].text, QStringLiteral("Cannot set PC COM port"));
        QVERIFY(!form.Locked());
        QVERIFY(form.isVisible());
        QVERIFY(form.programToolButton->isVisible() && form.programToolButton->isEnabled());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void ConfirmationAnsweredNoChangesNothing() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        TMainForm form({WriteFixture(dir, QStringLiteral("small.hex"))});
        ShowAndSettle(form);
        TModalAnswerer answers;
        // Answering No to Confirm must stop the operation before anything else is shown or locked.
        answers.script.push_back(TModalAnswerer::Press(QStringLiteral("No")));
        form.programToolButton->trigger();
        QCOMPARE(answers.Titles(), QStringList{QStringLiteral("Confirm")});
        QVERIFY(!form.Locked() && form.programToolButton->isEnabled());
    }

    void ManualOfferedOnlyWithManualAndViewer() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        TMainForm form({});
        QStringList opened;
        form.aboutForm->manualFolder = dir.path() + QStringLiteral("/");
        // openInViewer is replaced so that opening the manual records the path instead of
        // launching a program.
        form.aboutForm->openInViewer = [&opened](const QString& file) { opened << file; };
        const QString viewer = WriteTestFile(dir, QStringLiteral("viewer.desktop"), "[Desktop Entry]\n");
        form.aboutForm->SetViewer(viewer);
        // No manual yet: hidden, and F1 does nothing.
        QVERIFY(!form.aboutForm->ManualAvailable());
        form.menuItemManual->trigger();
        QVERIFY(opened.isEmpty());
        // The manual is written after the form exists, and ManualAvailable must notice it on the
        // next call.
        WriteTestFile(dir, QStringLiteral("manual.pdf"), "%PDF-1.4\n");
        QVERIFY(form.aboutForm->ManualAvailable());
        QCOMPARE(form.aboutForm->manualPath, dir.filePath(QStringLiteral("manual.pdf")));
        form.menuItemManual->trigger();
        QCOMPARE(opened, QStringList{dir.filePath(QStringLiteral("manual.pdf"))});
        // Without a viewer it is not offered.
        form.aboutForm->SetViewer(QString());
        QVERIFY(!form.aboutForm->ManualAvailable());
        // A viewer path that does not exist counts the same as no viewer.
        form.aboutForm->SetViewer(QStringLiteral("/nonexistent/viewer.desktop"));
        QVERIFY(!form.aboutForm->ManualAvailable());
        // Opening the Help menu shows the result.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Emitting aboutToShow stands in for opening the Help menu, which updates the Manual
        // item's visibility.
        emit form.helpMenu->aboutToShow();
        QVERIFY(!form.menuItemManual->isVisible());
    }

    // The desktop is asked once, in the background, however often the Help menu opens.
    void ManualViewerIsLookedUpOnce() {
        TSettingsSandbox settings;
        QTemporaryDir dir;
        WriteTestFile(dir, QStringLiteral("manual.pdf"), "%PDF-1.4\n");
        // A desktop entry is placed under a temporary data folder, and XDG_DATA_HOME points there
        // so that the viewer named by the query can be found.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("applications")));
        WriteTestFile(dir, QStringLiteral("applications/test-viewer.desktop"), "[Desktop Entry]\n");
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
        const QString asked = dir.filePath(QStringLiteral("asked"));
        TMainForm form({});
        QStringList opened;
        form.aboutForm->manualFolder = dir.path();
        form.aboutForm->openInViewer = [&opened](const QString& file) { opened << file; };
        // The query appends a line to the 'asked' file each time it runs and prints the desktop
        // entry's name, so each run leaves exactly one line behind.
        form.aboutForm->viewerQuery = {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                       QStringLiteral("echo >> '%1'; echo test-viewer.desktop").arg(asked)};
        ShowAndSettle(form);
        // The lookup runs in the background, so the test waits until the manual becomes available.
        QVERIFY(WaitFor([&] { return form.aboutForm->ManualAvailable(); }));
        for (int i = 0; i < 3; ++i) {
            emit form.helpMenu->aboutToShow();
            QVERIFY(form.menuItemManual->isVisible());
            form.menuItemManual->trigger();
        }
        // The original data folder is restored before the results are checked.
        qputenv("XDG_DATA_HOME", dataHome);
        QCOMPARE(opened.size(), 3);
        QFile answers(asked);
        QVERIFY(answers.open(QIODevice::ReadOnly));
        // A single line in 'asked' means the query ran once, even though the Help menu opened
        // three times.
        QCOMPARE(answers.readAll().count('\n'), 1);
    }

    // A stored COM port 0 names no port: the operator is asked for a present one; Cancel
    // fails the opening as a missing port does.
    void AnInvalidStoredPortAsksForAnother() {
        TSettingsSandbox settings;
        WriteComPort(0);
        QTemporaryDir dir;
        TMainForm form({WriteFixture(dir, QStringLiteral("small.hex"))});
        ShowAndSettle(form);
        form.ignoreUsbMItem->setChecked(true);
        TModalAnswerer answers;
        bool okOfferedWithPorts = false;
        // The Confirm box gets Yes, and the port selection dialog is handled by the callback that
        // follows.
        answers.script = {TModalAnswerer::Press(QStringLiteral("Yes")), [&](QWidget* dialog) {
                              auto* select = qobject_cast<TSelectPortDlg*>(dialog);
                              QVERIFY(select != nullptr);
                              // A port present is preselected, and only then can OK be pressed.
                              okOfferedWithPorts =
                                  select->okBtn->isEnabled() == (select->portCombo->count() > 0) &&
                                  (select->portCombo->count() == 0 || select->portCombo->currentIndex() == 0);
                              SaveScreenshot(dialog, QStringLiteral("select-port"));
                              // Cancel in the selection dialog fails the opening, and the two
                              // errors below follow.
                              ClickButton(dialog, QStringLiteral("Cancel"));
                          }};
        form.programToolButton->trigger();
        QVERIFY(WaitFor([&] { return answers.seen.size() >= 4; }));
        QTest::qWait(20);
        QCOMPARE(answers.Titles(), (QStringList{"Confirm", "Select Port", "Error", "Error"}));
        QCOMPARE(answers.seen[1].text,
                 QStringLiteral("The configured serial port is not valid.|Please choose another port."));
        QVERIFY(okOfferedWithPorts);
        QCOMPARE(answers.seen[2].text, QStringLiteral("Error - Unable to open the selected COM PORT 0"));
        QCOMPARE(answers.seen[3].text, QStringLiteral("Cannot set PC COM port"));
        QVERIFY(!form.Locked());
        QCOMPARE(ReadComPort(), 0); // nothing stored
    }

    void AboutShowsVersionAndYear() {
        TSettingsSandbox settings;
        TAboutForm about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.versionLabel->text(), QStringLiteral("3.2"));
        // The year label must contain the current year, whatever year the test runs in.
        QVERIFY(about.yearLabel->text().contains(QString::number(QDate::currentDate().year())));
        // DialogText collects the dialog's visible text, which must contain the product line.
        QVERIFY(DialogText(&about).contains(QStringLiteral("Flash Programming Software")));
        SaveScreenshot(&about, QStringLiteral("about"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
