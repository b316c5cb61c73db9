// The smaller dialogs: the hex file viewer, the two ID code dialogs, the sub-system choice,
// and the COM port and baud rate settings.
#include "GuiTestSupport.h"
#include "bootloader/IdCodeDlg.h"
#include "bootloader/SimpleIdCodeDlg.h"
#include "comms/BaudRateDlg.h"
#include "comms/ComPortDlg.h"
#include "comms/Settings.h"
#include "image/HexFileViewerDlg.h"
#include "subsystem/SubSystemSelectDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

namespace {

// Only the range is filled in; the kIdCodeLength ID code addresses start at 0xFFFDF and lie four
// bytes apart.
ProgramImage ImageWithRange(int32_t start, int32_t top) {
    ProgramImage image;
    image.range.start = start;
    image.range.top = top;
    for (int i = 0; i < kIdCodeLength; ++i)
        image.range.idCodeAddresses[static_cast<size_t>(i)] = 0xFFFDF + 4 * i;
    return image;
}

// The port items are named COMn, with an empty third field; each dialog takes them from the lambda
// it is given.
QList<TComPortItem> Ports(std::initializer_list<int> numbers) {
    QList<TComPortItem> items;
    for (int n : numbers)
        items.append({n, QStringLiteral("COM%1").arg(n), QString()});
    return items;
}

} // namespace

// Each slot builds its own dialogs, and the slots that touch settings start a TSettingsSandbox, so
// stored ports and baud rates do not carry from one slot to the next.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // 0xFF000 to 0xFFFFF is 4096 bytes, which makes 256 lines of 16. Each line is the five-digit
    // address, three spaces, then 16 bytes in upper-case hex. For 0x8F000-0x8F7FD the last line is
    // counted as 17 words: the address plus 16 bytes.
    void HexViewerLinesFromStartToTop() {
        ProgramImage image = ImageWithRange(0xFF000, 0xFFFFF);
        for (int i = 0; i < 16; ++i)
            image.bytes[static_cast<size_t>(0xFF000 + i)] = static_cast<uint8_t>(i);
        const QStringList lines = THexFileViewerDlg::MemoryMapLines(image);
        QCOMPARE(lines.size(), 256);
        QCOMPARE(lines.first(), QStringLiteral("FF000   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
        QVERIFY(lines.last().startsWith(QStringLiteral("FFFF0   FF FF")));
        // A top that is not the end of a line still gives the whole last line.
        const QStringList sub = THexFileViewerDlg::MemoryMapLines(ImageWithRange(0x8F000, 0x8F7FD));
        QCOMPARE(sub.last().left(5), QStringLiteral("8F7F0"));
        QCOMPARE(sub.last().split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 17);
        // Only the byte at the first ID code address is set, so the other six read FF.
        image.bytes[0xFFFDF] = 0x4E;
        QCOMPARE(THexFileViewerDlg::IdCodeLine(image), QStringLiteral("ID Code = 4E FF FF FF FF FF FF"));
    }

    // 0x0C000-0x0C0FF is 256 bytes, which gives 16 lines. The checks run once the dialog is open,
    // and Close ends exec() with Accepted.
    void HexViewerShowsTheImageWhenOpened() {
        ProgramImage image = ImageWithRange(0x0C000, 0x0C0FF);
        THexFileViewerDlg dlg;
        dlg.SetImage(&image);
        QTimer::singleShot(0, &dlg, [&] {
            QCOMPARE(dlg.memoryList->count(), 16);
            QVERIFY(dlg.memoryList->isEnabled());
            QVERIFY(dlg.idCodeLabel->text().startsWith(QStringLiteral("ID Code = ")));
            SaveScreenshot(&dlg, QStringLiteral("hex-viewer"));
            ClickButton(&dlg, QStringLiteral("Close"));
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    }

    // Fill shows each byte as two upper-case digits. OK follows the boxes: one empty box turns it
    // off, and a single digit is enough to turn it back on. Non-hex keys are dropped, letters are
    // upper-cased, and the z typed after A3 is dropped as well.
    void IdCodeBoxesTakeHexDigitsOnly() {
        TIdCodeDlg dlg;
        dlg.Fill({0x01, 0x0A, 0xFF, 0x00, 0x10, 0x7E, 0x42});
        QCOMPARE(dlg.edits[0]->text(), QStringLiteral("01"));
        QCOMPARE(dlg.edits[1]->text(), QStringLiteral("0A"));
        QVERIFY(dlg.okBtn->isEnabled());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QLineEdit* edit = dlg.edits[2];
        edit->setFocus();
        edit->clear();
        QVERIFY(!dlg.okBtn->isEnabled()); // an empty box
        QTest::keyClicks(edit, QStringLiteral("g"));
        QCOMPARE(edit->text(), QString());
        QTest::keyClicks(edit, QStringLiteral("a"));
        QCOMPARE(edit->text(), QStringLiteral("A"));
        QVERIFY(dlg.okBtn->isEnabled()); // one digit is valid hex text
        QTest::keyClicks(edit, QStringLiteral("3z"));
        QCOMPARE(edit->text(), QStringLiteral("A3"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("A"));
    }

    // Result follows the checked radio button at once; Choose runs the dialog and returns the
    // choice only when OK closes it.
    void RecoveryChoiceFollowsTheRadioButtons() {
        TSimpleIdCodeDlg dlg;
        QVERIFY(dlg.defaultRadioButton->isChecked());
        QCOMPARE(dlg.Result(), TIdCodeChoice::Default);
        dlg.recovery1RadioButton->setChecked(true);
        QCOMPARE(dlg.Result(), TIdCodeChoice::Recovery1);
        dlg.recovery2RadioButton->setChecked(true);
        QTimer::singleShot(0, &dlg, [&] { ClickButton(&dlg, QStringLiteral("OK")); });
        QCOMPARE(dlg.Choose(), std::optional<TIdCodeChoice>(TIdCodeChoice::Recovery2));
        // Closed any other way: no choice, and the selection is kept for next time.
        QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
        QCOMPARE(dlg.Choose(), std::nullopt);
        QVERIFY(dlg.recovery2RadioButton->isChecked());
    }

    // With one sub-system, the combo holds just its name and the label asks for confirmation. With
    // three, the items carry a 1-based number (XYZ 3 is index 2) and the selection starts at 0.
    // SelectedSubSystem adds the index to firstNumber, so 4 + 1 = 5. Cancel makes Choose return
    // false.
    void SubSystemChoice() {
        TSubSystemSelectDlg dlg;
        SubSystemInfo one;
        one.firstNumber = 4;
        one.count = 1;
        one.name = QStringLiteral("ABC");
        int index = -1;
        QTimer::singleShot(0, &dlg, [&] { ClickButton(&dlg, QStringLiteral("OK")); });
        QVERIFY(dlg.Choose(one, index));
        QCOMPARE(index, 0);
        QCOMPARE(dlg.comboBox1->count(), 1);
        QCOMPARE(dlg.comboBox1->itemText(0), QStringLiteral("ABC"));
        QCOMPARE(dlg.label1->text(),
                 QStringLiteral("Confirm that you want to FLASH program this sub-system"));

        SubSystemInfo three = one;
        three.count = 3;
        three.name = QStringLiteral("XYZ");
        QTimer::singleShot(0, &dlg, [&] {
            QCOMPARE(dlg.label1->text(), QStringLiteral("Select the required sub-system to FLASH program"));
            QCOMPARE(dlg.comboBox1->itemText(2), QStringLiteral("XYZ 3"));
            QCOMPARE(dlg.comboBox1->currentIndex(), 0);
            dlg.comboBox1->setCurrentIndex(1);
            SaveScreenshot(&dlg, QStringLiteral("subsystem-select"));
            ClickButton(&dlg, QStringLiteral("OK"));
        });
        QVERIFY(dlg.Choose(three, index));
        QCOMPARE(index, 1);
        QCOMPARE(SelectedSubSystem(index, three.firstNumber), uint8_t{5});
        QTimer::singleShot(0, &dlg, [&] { ClickButton(&dlg, QStringLiteral("Cancel")); });
        QVERIFY(!dlg.Choose(three, index));
    }

    // The stored port 5 is not among the offered 1 and 3, so nothing is selected and OK is off;
    // Cancel keeps 5 both stored and chosen. Picking index 1 (COM3) and pressing OK stores 3.
    void ComPortDialogSelectsTheStoredPort() {
        TSettingsSandbox settings;
        // Nothing stored: COM1.
        TComPortDlg fresh(nullptr, [] { return Ports({1, 3}); });
        QCOMPARE(fresh.Choice().comPort, 1);
        QCOMPARE(fresh.portCombo->currentText(), QStringLiteral("COM1"));

        WriteComPort(5);
        TComPortDlg dlg(nullptr, [] { return Ports({1, 3}); });
        QTimer::singleShot(0, &dlg, [&] {
            QCOMPARE(dlg.portCombo->currentIndex(), -1);
            QVERIFY(!dlg.okBtn->isEnabled());
            ClickButton(&dlg, QStringLiteral("Cancel"));
        });
        dlg.exec();
        QCOMPARE(dlg.Choice().comPort, 5);
        QCOMPARE(ReadComPort(), 5);
        QTimer::singleShot(0, &dlg, [&] {
            dlg.portCombo->setCurrentIndex(1);
            QVERIFY(dlg.okBtn->isEnabled());
            ClickButton(&dlg, QStringLiteral("OK"));
        });
        dlg.exec();
        QCOMPARE(dlg.Choice().comPort, 3);
        QCOMPARE(ReadComPort(), 3);
    }

    // A stored path is offered as an entry and selected. Choosing COM2 clears both the choice's
    // path and the stored path, and refilling then lists only COM1, COM2 and the simulated card.
    void ComPortDialogOffersAStoredDevicePath() {
        TSettingsSandbox settings;
        WriteComPortPath(QStringLiteral("/tmp/flashsim-card"));
        TComPortDlg dlg(nullptr, [] { return Ports({1, 2}); });
        QCOMPARE(dlg.Choice().devicePath, QStringLiteral("/tmp/flashsim-card"));
        QTimer::singleShot(0, &dlg, [&] {
            QCOMPARE(dlg.portCombo->currentText(), QStringLiteral("/tmp/flashsim-card"));
            // Going back to a COM port forgets the path.
            dlg.portCombo->setCurrentIndex(1);
            ClickButton(&dlg, QStringLiteral("OK"));
        });
        dlg.exec();
        QCOMPARE(dlg.Choice().comPort, 2);
        QVERIFY(dlg.Choice().devicePath.isEmpty());
        QVERIFY(ReadComPortPath().isEmpty());
        dlg.FillList();
        QCOMPARE(dlg.portCombo->count(), 3);
        QCOMPARE(dlg.portCombo->itemText(2), QStringLiteral("Simulated card"));
    }

    // Choosing the last entry, the simulated card, stores sim as the path, makes Choice()
    // simulated at once and leaves comPort at 1. A new dialog finds it selected without adding a
    // separate path entry, so there are still three items.
    void ComPortDialogOffersTheSimulatedCard() {
        TSettingsSandbox settings;
        TComPortDlg dlg(nullptr, [] { return Ports({1, 2}); });
        QVERIFY(!dlg.Choice().Simulated());
        QTimer::singleShot(0, &dlg, [&] {
            QCOMPARE(dlg.portCombo->currentText(), QStringLiteral("COM1"));
            QCOMPARE(dlg.portCombo->itemText(dlg.portCombo->count() - 1), QStringLiteral("Simulated card"));
            dlg.portCombo->setCurrentIndex(dlg.portCombo->count() - 1);
            SaveScreenshot(&dlg, QStringLiteral("com-port-simulated"));
            ClickButton(&dlg, QStringLiteral("OK"));
        });
        dlg.exec();
        // Stored as the command line's port word, and in use without a restart.
        QVERIFY(dlg.Choice().Simulated());
        QCOMPARE(ReadComPortPath(), QStringLiteral("sim"));
        QCOMPARE(dlg.Choice().comPort, 1);

        // The next start finds it selected, once.
        TComPortDlg again(nullptr, [] { return Ports({1, 2}); });
        QVERIFY(again.Choice().Simulated());
        QCOMPARE(again.portCombo->currentText(), QStringLiteral("Simulated card"));
        QCOMPARE(again.portCombo->count(), 3);
    }

    // A stored index of 7 reads back as 2 (38400). Cancel leaves both the index and the stored
    // value alone, even though the combo was moved to 0; OK with index 1 changes both.
    void BaudRateDialogClampsAndStores() {
        TSettingsSandbox settings;
        WriteSettingNumber(QStringLiteral("BaudRate"), 7);
        TBaudRateDlg dlg;
        QCOMPARE(dlg.SpeedIndex(), 2);
        QTimer::singleShot(0, &dlg, [&] {
            QCOMPARE(dlg.speedCombo->currentText(), QStringLiteral("38400"));
            dlg.speedCombo->setCurrentIndex(0);
            ClickButton(&dlg, QStringLiteral("Cancel"));
        });
        dlg.exec();
        QCOMPARE(dlg.SpeedIndex(), 2);
        QTimer::singleShot(0, &dlg, [&] {
            dlg.speedCombo->setCurrentIndex(1);
            ClickButton(&dlg, QStringLiteral("OK"));
        });
        dlg.exec();
        QCOMPARE(dlg.SpeedIndex(), 1);
        QCOMPARE(ReadBaudRateIndex(), 1);
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
