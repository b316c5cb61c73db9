// The properties dialog and the two calibration dialogs: list lines, checksum bytes and
// labels, and when each button is offered.
#include "GuiTestSupport.h"
#include "app/WindowResources.h"
#include "image/CalibDataDlg.h"
#include "image/CalibDataEditDlg.h"
#include "image/FlashInfoDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Every byte of data holds fill, those past length included, and nothing makes the last two bytes
// within length agree with the sum; the dialogs or StoreCalibSum are left to do that.
CalibRecord Record(int length, uint8_t fill) {
    CalibRecord r;
    r.length = static_cast<uint8_t>(length);
    r.data.fill(fill);
    return r;
}

// A record whose last two bytes within its length hold the right checksum.
CalibRecord Consistent(int length, uint8_t fill) {
    CalibRecord r = Record(length, fill);
    StoreCalibSum(r);
    return r;
}

// Opens the dialog modally and lets check run while it is open, then closes it with OK.
void WhileShown(QDialog& dlg, const std::function<void()>& check) {
    // The zero-time timer is queued before exec() because exec() blocks. It fires from the
    // dialog's own event loop, so check() sees the dialog open, and accept() then ends exec(). A
    // failing QCOMPARE inside check() returns only from that lambda, so the dialog is still
    // accepted.
    QTimer::singleShot(0, &dlg, [&] {
        check();
        dlg.accept();
    });
    dlg.exec();
}

// Edits file line `line` to `value` through the byte editor, answering it with OK.
void EditLine(TCalibDataDlg& dlg, int line, uint8_t value) {
    // The row is selected first because Edit is enabled only with a file line selected. The answer
    // is queued before the click, so it runs on an event-loop pass after the click has opened the
    // editor; it sets the byte and accepts.
    dlg.fileList->setCurrentRow(line);
    QTimer::singleShot(0, dlg.editor, [&dlg, value] {
        dlg.editor->SetValue(value);
        dlg.editor->accept();
    });
    QTest::mouseClick(dlg.editButton, Qt::LeftButton);
}

// One skip area, 0xFFE00 to 0xFFE1F (32 bytes), is marked by skip1Calib as the calibration area,
// and SetCalib puts calib into the record; the tests pair it with 32-byte records.
ProductInfo CalibratedRecord(const CalibRecord& calib) {
    ProductInfo p;
    p.guardBytes = true;
    p.flashAware = true;
    p.qtySkipAreas = 1;
    p.skip1Calib = true;
    p.skipAreas[0] = {0xFFE00, 0xFFE1F};
    SetCalib(p, calib);
    return p;
}

} // namespace

// editor and dlg live for the whole run and are shared by every slot, which Qt Test calls in
// declaration order. Each test therefore loads its own data with SetFileData, and with SetChipData
// where it needs chip data.
class CalibDialogsTest : public QObject {
    Q_OBJECT
    TCalibDataEditDlg editor;
    TCalibDataDlg dlg;

private slots:
    // Window resources are set up before any dialog is shown. Linking dlg to editor makes the Edit
    // button open this editor, which is the one EditLine answers.
    void initTestCase() {
        InitWindowResources();
        dlg.editor = &editor;
    }

    // 0xA5 is binary 1010 0101, so d7, d5, d2 and d0 are checked. The boxes run from d7 down, so
    // bitBoxes[0] is d7, and clicking it gives 0xA5 - 0x80 = 0x25. The label is always two
    // upper-case hex digits, 0x00 for zero.
    void EditorPresetSetsBitsAndLabel() {
        editor.SetValue(0xA5);
        QStringList checked;
        for (QCheckBox* box : editor.bitBoxes)
            if (box->isChecked())
                checked << box->text();
        QCOMPARE(checked, (QStringList{"d7", "d5", "d2", "d0"}));
        QCOMPARE(editor.valueLabel->text(), QStringLiteral("0xA5"));
        editor.bitBoxes[0]->click(); // d7 off
        QCOMPARE(editor.Value(), uint8_t{0x25});
        QCOMPARE(editor.valueLabel->text(), QStringLiteral("0x25"));
        editor.SetValue(0);
        QCOMPARE(editor.valueLabel->text(), QStringLiteral("0x00"));
    }

    // A record of length 2 has its checksum in bytes 0 and 1 and no summed bytes, so the sum is 0.
    // The list still shows all 30 bytes, byte 9 beyond the length included. With no chip data set
    // yet and no row selected, copy, reset and edit are all off.
    void ListsThirtyLinesWhateverTheLength() {
        CalibRecord r = Record(2, 0);
        r.data[9] = 0xAB;
        dlg.SetFileData(r, r);
        WhileShown(dlg, [&] {
            QCOMPARE(dlg.fileList->count(), 30);
            QCOMPARE(dlg.fileList->item(9)->text(), QStringLiteral("Byte09     AB"));
            QCOMPARE(dlg.fileList->item(29)->text(), QStringLiteral("Byte29     00"));
            QCOMPARE(dlg.fileLabel->text(), QStringLiteral("Checksum 0"));
            QCOMPARE(dlg.chipList->count(), 0);
            QVERIFY(!dlg.copyChipButton->isEnabled());
            QVERIFY(!dlg.resetButton->isEnabled());
            QVERIFY(!dlg.editButton->isEnabled());
        });
    }

    void EditStoresTheChecksum_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("sum");
        QTest::addColumn<QString>("checksumLines"); // the lines of the two checksum bytes
        // Bytes 0-29 of 0x01; byte 0 edited back to 0x01 keeps the sum of thirty ones.
        QTest::newRow("length 32") << 32 << 0 << 0x01 << 30 << "Byte30 Byte31";
        QTest::newRow("length 2") << 2 << 5 << 0x7F << 0 << "Byte00     00|Byte01     00";
        QTest::newRow("length 20, edit of a checksum byte")
            << 20 << 18 << 0xEE << 18 << "Byte18     12|Byte19     00";
    }
    // After an edit the label reads File Checksum instead of Checksum. The sum is stored low byte
    // first in the last two bytes within the length, and GetFileData after the dialog closes
    // returns the edited copy.
    void EditStoresTheChecksum() {
        QFETCH(int, length);
        QFETCH(int, line);
        QFETCH(int, value);
        QFETCH(int, sum);
        QFETCH(QString, checksumLines);
        const CalibRecord r = Record(length, 0x01);
        dlg.SetFileData(r, r);
        WhileShown(dlg, [&] {
            EditLine(dlg, line, static_cast<uint8_t>(value));
            QCOMPARE(dlg.fileLabel->text(), QStringLiteral("File Checksum %1").arg(sum));
        });
        const CalibRecord edited = dlg.GetFileData();
        QCOMPARE(edited.data[static_cast<size_t>(length - 2)], uint8_t(sum & 0xFF));
        QCOMPARE(edited.data[static_cast<size_t>(length - 1)], uint8_t(sum >> 8));
        QCOMPARE(CalibSum(edited), StoredCalibSum(edited));
        if (length < 30) {
            // The list shows the checksum bytes as stored, not the value typed over them.
            dlg.SetFileData(r, edited);
            WhileShown(dlg, [&] {
                const QStringList shown{dlg.fileList->item(length - 2)->text(),
                                        dlg.fileList->item(length - 1)->text()};
                QCOMPARE(shown.join(QLatin1Char('|')), checksumLines);
            });
        }
    }

    // Reset is enabled only while the copy differs from the original. Typing 0x11 over 0x10
    // changes byte and sum, and typing 0x10 again restores both. After a reset the copy equals the
    // file once more.
    void ResetOfferedOnlyForAChangedCopy() {
        const CalibRecord file = Consistent(16, 0x10);
        dlg.SetFileData(file, file);
        WhileShown(dlg, [&] {
            QVERIFY(!dlg.resetButton->isEnabled());
            EditLine(dlg, 3, 0x11);
            QVERIFY(dlg.resetButton->isEnabled());
            // Back to the original value: the checksum is the original one again.
            EditLine(dlg, 3, 0x10);
            QVERIFY(!dlg.resetButton->isEnabled());
            EditLine(dlg, 3, 0x99);
            QTest::mouseClick(dlg.resetButton, Qt::LeftButton);
            QCOMPARE(dlg.GetFileData(), file);
            QCOMPARE(dlg.fileList->item(3)->text(), QStringLiteral("Byte03     10"));
            // Not re-evaluated until the next edit or showing.
            QVERIFY(dlg.resetButton->isEnabled());
        });
    }

    // Clicking a chip line leaves Edit off; only clicking a file line turns it on.
    void EditOfferedOnlyWithAFileLineSelected() {
        const CalibRecord file = Consistent(8, 1);
        dlg.SetFileData(file, file);
        dlg.SetChipData(file);
        WhileShown(dlg, [&] {
            QVERIFY(!dlg.editButton->isEnabled());
            QTest::mouseClick(dlg.chipList->viewport(), Qt::LeftButton, {},
                              dlg.chipList->visualItemRect(dlg.chipList->item(2)).center());
            QVERIFY(!dlg.editButton->isEnabled());
            QTest::mouseClick(dlg.fileList->viewport(), Qt::LeftButton, {},
                              dlg.fileList->visualItemRect(dlg.fileList->item(2)).center());
            QVERIFY(dlg.editButton->isEnabled());
        });
    }

    // The rows cover a chip record that fits the file exactly, one that is longer and gets cut
    // short, and one that is shorter.
    void CopyChipToFile_data() {
        QTest::addColumn<int>("fileLength");
        QTest::addColumn<int>("chipLength");
        QTest::newRow("same length") << 16 << 16;
        QTest::newRow("chip longer") << 8 << 16;
        QTest::newRow("chip shorter") << 16 << 8;
    }
    // The copy keeps the file's length and takes the first min(file, chip) bytes of the chip,
    // including the chip's checksum bytes when they fall in range, then gets a checksum that
    // matches its own length. With file 16 and chip 8, chip bytes 0-7 (0x20 at 0-5, the chip's sum
    // at 6-7) land in bytes 0-7, bytes 8-13 keep 0x10, and bytes 14-15 are rewritten. With file 8
    // and chip 16, bytes 0-5 come from the chip and bytes 6-7 hold the new sum.
    void CopyChipToFile() {
        QFETCH(int, fileLength);
        QFETCH(int, chipLength);
        const CalibRecord file = Consistent(fileLength, 0x10);
        const CalibRecord chip = Consistent(chipLength, 0x20);
        dlg.SetFileData(file, file);
        dlg.SetChipData(chip);
        WhileShown(dlg, [&] {
            QVERIFY(dlg.copyChipButton->isEnabled());
            QTest::mouseClick(dlg.copyChipButton, Qt::LeftButton);
            QCOMPARE(dlg.chipLabel->text(), QStringLiteral("File Checksum %1").arg(CalibSum(chip)));
        });
        const CalibRecord copy = dlg.GetFileData();
        QCOMPARE(copy.length, uint8_t(fileLength));
        const int copied = std::min(fileLength, chipLength);
        for (int i = 0; i < fileLength - 2; ++i)
            QCOMPARE(copy.data[static_cast<size_t>(i)],
                     i < copied ? chip.data[static_cast<size_t>(i)] : file.data[static_cast<size_t>(i)]);
        if (fileLength == chipLength) // the chip's own checksum bytes come along
            QVERIFY(std::equal(copy.data.begin(), copy.data.begin() + fileLength, chip.data.begin()));
        // Whatever the lengths, what goes back to the file has a checksum that matches.
        QCOMPARE(StoredCalibSum(copy), CalibSum(copy));
    }

    // Row numbers index fileControls: 4 is the PCB number, 5 the version as major.minor, 7 and 8
    // the skip areas as $start...$top (0x100 padded to four hex digits), 9 is empty, and 11 is the
    // calibration sum. qtySkipAreas is raised here to 2, over the 1 set by CalibratedRecord.
    void PropertiesShowFileThenChip() {
        TFlashInfoDlg info;
        info.calibDlg = &dlg;
        ProductInfo file = CalibratedRecord(Consistent(32, 3));
        file.pcbNo = 1022;
        file.softVersionMajor = 3;
        file.softVersionMinor = 14;
        file.qtySkipAreas = 2;
        file.skipAreas[1] = {0x00100, 0x001FF};
        info.SetFileRecord(file);
        QVERIFY(!info.ChipColumnVisible());
        WhileShown(info, [&] {
            auto text = [&](int row) {
                return static_cast<QLineEdit*>(info.fileControls[static_cast<size_t>(row)])->text();
            };
            QCOMPARE(text(4), QStringLiteral("1022"));
            QCOMPARE(text(5), QStringLiteral("3.14"));
            QCOMPARE(text(7), QStringLiteral("$FFE00...$FFE1F"));
            QCOMPARE(text(8), QStringLiteral("$0100...$01FF"));
            QVERIFY(text(9).isEmpty());
            QCOMPARE(text(11), QString::number(CalibSum(CalibOf(file))));
            QVERIFY(info.editCalibButton->isVisible());
            QVERIFY(!info.chipControls[0]->isVisible());
            SaveScreenshot(&info, QStringLiteral("properties-file"));
        });
        ProductInfo chip = file;
        chip.pcbNo = 1023;
        // Setting a chip record shows the chip column; setting the file record again at the end
        // hides it.
        info.SetChipRecord(chip);
        WhileShown(info, [&] {
            QVERIFY(info.chipControls[0]->isVisible());
            QCOMPARE(static_cast<QLineEdit*>(info.chipControls[4])->text(), QStringLiteral("1023"));
            // The rows of both columns line up.
            for (size_t row = 0; row < info.fileControls.size(); ++row)
                QCOMPARE(info.chipControls[row]->mapTo(&info, QPoint()).y(),
                         info.fileControls[row]->mapTo(&info, QPoint()).y());
            SaveScreenshot(&info, QStringLiteral("properties-chip"));
        });
        info.SetFileRecord(file);
        QVERIFY(!info.ChipColumnVisible());
    }

    // Without skip1Calib the record carries no calibration, so row 11 stays empty and no
    // calibration edit button is shown; the unset version reads 0.0.
    void LegacyRecordHasNoCalibrationEdit() {
        TFlashInfoDlg info;
        ProductInfo legacy;
        legacy.guardBytes = true;
        legacy.flashAware = true;
        legacy.rs232Interface = true;
        legacy.pcbNo = 1016;
        info.SetFileRecord(legacy);
        WhileShown(info, [&] {
            QVERIFY(static_cast<QCheckBox*>(info.fileControls[3])->isChecked());
            QCOMPARE(static_cast<QLineEdit*>(info.fileControls[5])->text(), QStringLiteral("0.0"));
            QVERIFY(static_cast<QLineEdit*>(info.fileControls[11])->text().isEmpty());
            QVERIFY(!info.editCalibButton->isVisible());
        });
    }

    // GetAcceptedCalibration changes the record passed to it only after the properties dialog was
    // accepted, even though the calibration dialog got OK both times.
    void CalibrationEditNeedsOkInBothDialogs() {
        TFlashInfoDlg info;
        info.calibDlg = &dlg;
        const ProductInfo file = CalibratedRecord(Consistent(32, 3));
        info.SetFileRecord(file);
        // OK in the calibration dialog, Cancel in the properties: nothing accepted.
        const auto editAndClose = [&](bool acceptProperties) {
            // There are two nested timers. The outer one runs inside info.exec(), and the inner
            // one, queued on dlg before the edit button is clicked, answers the calibration
            // dialog. Row 11 then shows the edited sum: byte 0 goes from 3 to 0x44, so the sum
            // rises by 0x44 - 3.
            QTimer::singleShot(0, &info, [&, acceptProperties] {
                QTimer::singleShot(0, &dlg, [&] {
                    EditLine(dlg, 0, 0x44);
                    dlg.accept();
                });
                QTest::mouseClick(info.editCalibButton, Qt::LeftButton);
                QCOMPARE(static_cast<QLineEdit*>(info.fileControls[11])->text(),
                         QString::number(CalibSum(CalibOf(file)) - 3 + 0x44));
                acceptProperties ? info.accept() : info.reject();
            });
            return info.exec();
        };
        QCOMPARE(editAndClose(false), int(QDialog::Rejected));
        ProductInfo accepted = file;
        info.GetAcceptedCalibration(accepted);
        QCOMPARE(CalibOf(accepted), CalibOf(file));
        // OK in both: the edit is accepted.
        QTimer::singleShot(0, &info, [&] {
            QTimer::singleShot(0, &dlg, [&] {
                EditLine(dlg, 0, 0x44);
                dlg.accept();
            });
            QTest::mouseClick(info.editCalibButton, Qt::LeftButton);
            ClickButton(&info, QStringLiteral("OK"));
        });
        QCOMPARE(info.exec(), int(QDialog::Accepted));
        // After OK in both dialogs the accepted record carries 0x44 in byte 0, with a stored
        // checksum that matches.
        info.GetAcceptedCalibration(accepted);
        QCOMPARE(accepted.calibData[0], uint8_t{0x44});
        QCOMPARE(CalibSum(CalibOf(accepted)), uint32_t(StoredCalibSum(CalibOf(accepted))));
    }
};

// QTEST_MAIN creates the application object the dialogs need and runs the private slots in order,
// initTestCase first.
QTEST_MAIN(CalibDialogsTest)
#include "CalibDialogsTest.moc"
