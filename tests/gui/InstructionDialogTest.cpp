// The message window and the instruction dialog: texts split into lines, the resources
// chosen by PCB number, the picture or its placeholder, the button layout, and the plain
// boxes shown for boards without an instruction text.
#include "GuiTestSupport.h"
#include "operator/Instructions.h"
#include "app/MainForm.h"
#include "app/MessageForm.h"
#include "app/UserFlashDlg.h"
#include "app/WindowResources.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class InstructionDialogTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once before the first test function, so every test below runs with the
    // window resources already initialised.
    void initTestCase() { InitWindowResources(); }

    // Each row pairs a raw instruction text with the four dialog lines expected from it. A '%'
    // ends a line and missing lines come back empty. A fifth part stays joined to the fourth with
    // its '%'. A '%' at the very start leaves the text whole. A '%' right after a split begins the
    // next line, so 'a%%c' gives 'a' and '%c'.
    void SplitsTextIntoLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("two words") << "first%second" << QStringList{"first", "second", "", ""};
        QTest::newRow("no per-cent") << "one line only" << QStringList{"one line only", "", "", ""};
        QTest::newRow("leading per-cent stays") << "%whole%text" << QStringList{"%whole%text", "", "", ""};
        QTest::newRow("fifth part joins the fourth") << "a%b%c%d%e" << QStringList{"a", "b", "c", "d%e"};
        QTest::newRow("empty middle part") << "a%%c" << QStringList{"a", "%c", "", ""};
        QTest::newRow("trailing per-cent") << "a%" << QStringList{"a", "", "", ""};
    }
    void SplitsTextIntoLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        // The result is copied into a QStringList so that QCOMPARE can compare it with the row's
        // list and print both when they differ.
        const auto split = SplitInstructionText(text);
        QCOMPARE(QStringList(split.begin(), split.end()), lines);
    }

    void NumbersInstructionsByPcbAndKind() {
        // The number is the PCB number times ten plus a kind digit: 0 for entering, 1 for leaving,
        // 2 and 3 for the slave prompts. For example 1016 * 10 + 0 = 10160 and 1052 * 10 + 3 =
        // 10523.
        QCOMPARE(InstructionNumber(1016, true, false), 10160);
        QCOMPARE(InstructionNumber(1016, false, false), 10161);
        QCOMPARE(InstructionNumber(1052, true, true), 10522);
        QCOMPARE(InstructionNumber(1052, false, true), 10523);
        // A PCB number from a chip that cannot name an instruction finds none.
        QCOMPARE(InstructionNumber(std::numeric_limits<int32_t>::max(), true, false), -1);
        // PrepareInstructions reports the missing instruction through found, for the PCB number
        // whose instruction number cannot be formed and also for a negative PCB number.
        QVERIFY(!PrepareInstructions(std::numeric_limits<int32_t>::max(), true, false).found);
        QVERIFY(!PrepareInstructions(-5, true, false).found);
    }

    void HoldsEveryInstructionOfTheRange() {
        // 34 texts for 16 boards, 30 of them with a picture.
        int texts = 0;
        int pictures = 0;
        // Every number from 10000 to 11999 is tried. InstructionText returns a null string where
        // no text exists, and a picture is counted only when the ':/IMAGE_n' resource loads as a
        // non-null pixmap.
        for (int n = 10000; n < 12000; ++n) {
            if (InstructionText(n).isNull())
                continue;
            ++texts;
            if (!QPixmap(QStringLiteral(":/IMAGE_%1").arg(n)).isNull())
                ++pictures;
        }
        QCOMPARE(texts, 34);
        QCOMPARE(pictures, 30);
        // The '%' in the expected text is where the dialog splits it into its first and second
        // line.
        QCOMPARE(InstructionText(10521),
                 QStringLiteral(
                     "Move the 'MASTER PROGRAM' header selectector to 'RUN'.%Press the REBOOT SWITCH."));
    }

    void EnteringShowsCancelBesideOk() {
        TUserFlashDlg dlg;
        // PrepareInstructions returns true when it found an instruction and filled the dialog with
        // it.
        QVERIFY(dlg.PrepareInstructions(PrepareInstructions(1016, true, false)));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Set Program Mode"));
        // isVisibleTo is used because the dialog is not shown yet, so isVisible would be false for
        // every child.
        QVERIFY(dlg.cancelBtn->isVisibleTo(&dlg));
        // With Cancel shown, OK stays at the left edge it was laid out at.
        QCOMPARE(dlg.okBtn->x(), dlg.okDesignedLeft);
        QCOMPARE(dlg.labels[0]->text(),
                 QStringLiteral("Set the header on jumper J2 to the 'Prog' position."));
        QCOMPARE(dlg.labels[1]->text(),
                 QStringLiteral("Press the REBOOT SWITCH or turn power OFF and then ON."));
        // The text has a single '%', so only the first two lines are filled and the rest stay
        // empty.
        QVERIFY(dlg.labels[2]->text().isEmpty());
        QVERIFY(!dlg.image1->pixmap().isNull());
        QVERIFY(!dlg.noImageLabel->isVisibleTo(&dlg));
        QVERIFY(!dlg.resourceLabel->isVisibleTo(&dlg));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Nothing is cut off: every line and the picture fit the dialog.
        for (QLabel* label : dlg.labels)
            QVERIFY(dlg.rect().contains(label->geometry()));
        // The dialog is shown first so that the label geometries checked above are the laid-out
        // ones.
        SaveScreenshot(&dlg, QStringLiteral("instruction-10160"));
    }

    void LeavingCentresOkWithoutCancel() {
        TUserFlashDlg dlg;
        // The same dialog is filled again, which checks that leaving hides the Cancel that
        // entering showed.
        dlg.PrepareInstructions(PrepareInstructions(1016, true, false));
        dlg.PrepareInstructions(PrepareInstructions(1016, false, false));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Set RUN Mode"));
        QVERIFY(!dlg.cancelBtn->isVisibleTo(&dlg));
        QCOMPARE(dlg.okBtn->x(), dlg.okCentredLeft);
        // The centre of OK, its x plus half its width, must equal half the width of the widget
        // holding it.
        QCOMPARE(dlg.okBtn->x() + dlg.okBtn->width() / 2, dlg.okBtn->parentWidget()->width() / 2);
        dlg.PrepareInstructions(PrepareInstructions(1052, true, true));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Enable Slave Programming"));
        QVERIFY(dlg.cancelBtn->isVisibleTo(&dlg));
        dlg.PrepareInstructions(PrepareInstructions(1052, false, true));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Disable Slave Programming"));
        QCOMPARE(dlg.okBtn->x(), dlg.okCentredLeft);
    }

    void TextWithoutPictureShowsThePlaceholder() {
        TUserFlashDlg dlg;
        // PCB 1033 has a text but no picture, so the placeholder labels take the picture's place.
        QVERIFY(dlg.PrepareInstructions(PrepareInstructions(1033, true, false)));
        QVERIFY(dlg.noImageLabel->isVisibleTo(&dlg));
        QVERIFY(dlg.resourceLabel->isVisibleTo(&dlg));
        QCOMPARE(dlg.noImageLabel->text(), QStringLiteral("No Image Found"));
        QCOMPARE(dlg.resourceLabel->text(), QStringLiteral("Update Resource Files"));
        QCOMPARE(dlg.labels[0]->text(), QStringLiteral("Place the header on jumper J1."));
        // The next picture hides the placeholder again.
        dlg.PrepareInstructions(PrepareInstructions(1040, true, false));
        QVERIFY(!dlg.noImageLabel->isVisibleTo(&dlg));
    }

    void ClosedFromOutsideReportsCancel() {
        TUserFlashDlg dlg;
        dlg.PrepareInstructions(PrepareInstructions(1027, true, false));
        // The timer fires 20 ms into exec's event loop. Closing from outside must end exec with
        // Rejected, just as Cancel would.
        QTimer::singleShot(20, &dlg, [&dlg] { dlg.CloseFromOutside(); });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    }

    void MessageWindowShowsOnlyItsKindsPicture() {
        TMessageForm form;
        // The message kind picks both the window title and which of the two pictures is visible.
        form.ShowMessageForm(mkError, QStringLiteral("No response"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Error"));
        QVERIFY(form.errorImage->isVisibleTo(&form));
        QVERIFY(!form.infoImage->isVisibleTo(&form));
        form.ShowMessageForm(mkInformation, QStringLiteral("Programming Complete"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Information"));
        QVERIFY(!form.errorImage->isVisibleTo(&form));
        QVERIFY(form.infoImage->isVisibleTo(&form));
        QCOMPARE(form.messageLabel->text(), QStringLiteral("Programming Complete"));
        // A long path-like message checks that the label still fits inside the window once the
        // form is shown.
        form.ShowMessageForm(
            mkError,
            QStringLiteral(
                "Error - Unable to open the selected COM PORT /dev/serial/by-id/usb-kit-adapter-port0"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.rect().contains(form.messageLabel->geometry()));
        SaveScreenshot(&form, QStringLiteral("message-error"));
    }

    // Through the window, as the engines ask for them.
    void PromptsUseDialogOrPlainBox() {
        TSettingsSandbox settings;
        TMainForm form({});
        // answers records each modal window opened while it lives and uses its scripted answers in
        // order. Here the first prompt gets Cancel, so entering program mode returns false, while
        // leaving has no scripted answer and returns true.
        TModalAnswerer answers;
        answers.script.push_back(TModalAnswerer::Press(QStringLiteral("Cancel")));
        QVERIFY(!form.ShowDeviceModePrompt(1016, true));
        QVERIFY(form.ShowDeviceModePrompt(1016, false));
        // Boards without a text get the platform box; entering honours Cancel.
        answers.script.push_back(TModalAnswerer::Press(QStringLiteral("Cancel")));
        QVERIFY(!form.ShowDeviceModePrompt(1234, true));
        QVERIFY(form.ShowDeviceModePrompt(1234, false));
        QVERIFY(form.ShowSlaveProgPrompt(1234, true));
        QVERIFY(form.ShowSlaveProgPrompt(1234, false));
        // Six prompts were seen: two dialogs for 1016, then four plain boxes for 1234. So seen[2]
        // to seen[4] below are the texts of the plain boxes.
        QCOMPARE(answers.Titles(), (QStringList{"Set Program Mode", "Set RUN Mode", "Set BOOT MODE",
                                                "Set RUN MODE", "Slave PROG Enable", "Slave PROG Disable"}));
        QCOMPARE(answers.seen[2].text,
                 QStringLiteral(" Set the device to be programmed to BOOT MODE, then press reset"));
        QCOMPARE(answers.seen[3].text, QStringLiteral(" Set the device to RUN MODE, then press reset"));
        QCOMPARE(answers.seen[4].text, QStringLiteral("Set the base card to ENABLE slave uC programming"));
    }
};

QTEST_MAIN(InstructionDialogTest)
#include "InstructionDialogTest.moc"
