// Whole operations in the window against the simulated card on a pseudo-terminal: the
// operator's questions answered by the test, the window locked while the card is programmed,
// the progress moving, the flash the card ends with, and what a failure leaves behind.
#include "GuiFixtures.h"
#include "GuiTestSupport.h"
#include "app/Animate.h"
#include "app/MainForm.h"
#include "comms/ComPortDlg.h"
#include "comms/Settings.h"
#include "image/Checksums.h"
#include "image/FlashInfoDlg.h"
#include "tests/support/SimProcess.h"
#include "tools/ExampleImages.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

namespace {

// The card in for service: an older build of the bundled example's product, so that a page
// the run leaves unwritten shows in the flash afterwards.
std::vector<uint8_t> CardInServiceFor(const QString& examplePath) {
    // Matches on the file name alone, so the folder of the given path does not matter. The first
    // bundled example with that name decides the build.
    for (const TExampleSpec& example : BundledExamples())
        if (example.fileName == QFileInfo(examplePath).fileName())
            return OlderBuildOf(example);
    return {};
}

// The window as an engineer leaves it for a simulated card: the card's pty stored as the
// port, the USB adapter not looked for.
struct TSimWindow {
    // Declared first so it is destroyed last: the form goes first, then the simulator, and only
    // then does the settings sandbox end.
    TSettingsSandbox settings;
    TSimProcess sim;
    std::unique_ptr<TMainForm> form;

    // Returns false at the first step that fails. The card's older build is loaded before the
    // simulator starts. The port path is written before the form is built, so it is already in the
    // settings when the form comes up.
    bool Start(const QString& firmware, const QStringList& simArgs) {
        // An example name with no bundled match gives an empty vector and stops the start here.
        const std::vector<uint8_t> older = CardInServiceFor(firmware);
        if (older.empty())
            return false;
        sim.Preload(older);
        if (!sim.Start(simArgs))
            return false;
        WriteComPortPath(sim.SlavePath());
        form = std::make_unique<TMainForm>(QStringList{firmware});
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return false;
        // Lets events still pending after the window is exposed run before the menu item is
        // touched.
        QTest::qWait(20);
        form->ignoreUsbMItem->setChecked(true);
        // The result is the form's own verdict on the loaded file, so a file that cannot be
        // programmed fails the test at its QVERIFY rather than at the trigger.
        return form->programFile.programmingActionsOn;
    }
};

// Common simulator arguments for the chip-mode runs. Tests append their own extra arguments with
// +.
const QStringList kFastChip{"--mode", "chip", "--no-line-timing", "--fast-busy"};

} // namespace

class ProgramRunTest : public QObject {
    Q_OBJECT
private slots:
    void ProgramsTheCardAndCloses() {
        const QString firmware = ExamplePath(QStringLiteral("controller-16k.hex"));
        TSimWindow w;
        QVERIFY(w.Start(firmware, kFastChip));
        TMainForm& form = *w.form;

        int maximum = 0;
        QList<int> positions;
        bool sawLocked = false;
        bool sawWaitCursor = false;
        bool sawAnimation = false;
        // Each flag is sampled every time the bar moves, so the lock, the wait cursor and the
        // animation are caught while the run is going, not after it. The maximum is read at each
        // change rather than once at the end.
        connect(form.progressBar, &QProgressBar::valueChanged, &form, [&](int value) {
            positions << value;
            maximum = std::max(maximum, form.progressBar->maximum());
            sawLocked = sawLocked || form.Locked();
            sawWaitCursor = sawWaitCursor || (QApplication::overrideCursor() &&
                                              QApplication::overrideCursor()->shape() == Qt::WaitCursor);
            sawAnimation = sawAnimation || form.programAnimate->Playing();
            // One screenshot mid-run, taken only if the bar passes through exactly 32.
            if (value == 32)
                SaveScreenshot(&form, QStringLiteral("main-programming-sim"));
        });

        // Constructed before the trigger so it is in place for the first question the run asks.
        TModalAnswerer answers;
        form.programToolButton->trigger();
        // The window hiding is what shows the run has ended. The test allows up to 60 s for it.
        QVERIFY(WaitFor([&] { return !form.isVisible(); }, 60000));
        QCOMPARE(answers.Titles(),
                 (QStringList{"Confirm", "Set Program Mode", "Information", "Set RUN Mode"}));
        // section(…, 0, 0) keeps only the text before the first '|'. For "A|B" that is "A".
        QCOMPARE(answers.seen[1].text.section(QLatin1Char('|'), 0, 0),
                 QStringLiteral("Set the header on jumper J2 to the 'Prog' position."));
        QCOMPARE(answers.seen[2].text, QStringLiteral("Programming Complete"));
        QVERIFY(sawLocked && sawWaitCursor && sawAnimation);
        // Page by page, 1 of N up to N of N.
        QCOMPARE(maximum, form.programFile.UsedPages());
        QVERIFY(positions.contains(1) && positions.contains(maximum));
        // The wait cursor seen during the run must be gone once it ends.
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // The simulator must end with status 0 before its flash dump is read.
        QCOMPARE(w.sim.WaitForExit(), 0);
        const QByteArray flash = w.sim.Flash();
        const std::vector<uint8_t>& image = form.programFile.image.bytes;
        // The sizes are compared first, because the loop indexes both buffers by the same address.
        QCOMPARE(flash.size(), qsizetype(image.size()));
        // Checks 0x0C000..0x0FFFF, which is 0x4000 = 16384 bytes. On the first differing byte the
        // address is printed in hex, padded to 5 characters, so 0xC000 shows as " c000".
        for (int a = 0x0C000; a <= 0x0FFFF; ++a)
            if (uint8_t(flash[a]) != image[static_cast<size_t>(a)])
                QFAIL(qPrintable(QStringLiteral("flash differs at %1").arg(a, 5, 16)));
    }

    // After "Fix" beside a wrong calibration checksum, a blank card gets the repaired
    // calibration in both its places and a file checksum that covers it.
    void RepairedCalibrationReachesABlankCard() {
        // The fixture is written into a temporary folder, so the faulty file is removed when the
        // test ends.
        QTemporaryDir dir;
        const QString firmware = WriteFixture(dir, QStringLiteral("cal.hex"), TFixtureFault::CalibChecksum);
        TSettingsSandbox settings;
        TSimProcess sim;
        // Nothing is preloaded here, unlike TSimWindow::Start, so the card starts with the
        // simulator's own flash.
        QVERIFY(sim.Start(kFastChip + QStringList{"--id-code", "11223344556677"}));
        WriteComPortPath(sim.SlavePath());
        // Created before the form, so any question raised while the file loads is answered as
        // well.
        TModalAnswerer answers;
        TMainForm form({firmware});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(20);
        form.ignoreUsbMItem->setChecked(true);
        // Engineer mode comes first, before the fix button is clicked.
        form.SetEngineerMode(true);
        QTest::mouseClick(form.fixCalChecksumButton, Qt::LeftButton);
        QVERIFY(form.programToolButton->isVisible());
        // A copy taken after the fix and before the run; it is what the card is checked against
        // afterwards.
        const ProductInfo repaired = form.programFile.fileInfo;

        form.programToolButton->trigger();
        QVERIFY(WaitFor([&] { return !form.isVisible(); }, 60000));
        // Only membership is checked here, not the order of the titles.
        QVERIFY(answers.Titles().contains(QStringLiteral("Chip Erased")));
        QVERIFY(answers.Texts().contains(QStringLiteral("Programming Complete")));
        QCOMPARE(sim.WaitForExit(), 0);

        ProgramImage card;
        const QByteArray flash = sim.Flash();
        // The sizes must match before std::copy, which writes flash.size() bytes into card.bytes.
        QCOMPARE(flash.size(), qsizetype(card.bytes.size()));
        std::copy(flash.begin(), flash.end(), card.bytes.begin());
        // ClassifyLayout must succeed before DecodeProductInfo uses card.layout.
        QVERIFY(card.ClassifyLayout());
        const ProductInfo programmed = DecodeProductInfo(card.blockCopy, card.layout);
        QVERIFY(!CalibChecksumWrong(programmed));
        QCOMPARE(programmed.calibData, repaired.calibData);
        // The stored checksum must equal one recomputed from the card's own bytes and decoded
        // info.
        QCOMPARE(programmed.checksum, ComputeFileChecksum(card, programmed));
        // The calibration's raw place on the card starts at the first skip area of the repaired
        // info. Each of its calibLength bytes must equal the repaired data; the decoded copy was
        // compared on the lines above.
        for (int j = 0; j < repaired.calibLength; ++j)
            QCOMPARE(card.bytes[static_cast<size_t>(repaired.skipAreas[0].first + j)], repaired.calibData[j]);
    }

    void ProgramsASubSystemCard() {
        const QString firmware = ExamplePath(QStringLiteral("subsystem.hex"));
        TSimWindow w;
        // Subsys mode asks only Confirm and Information, with no program-mode or run-mode
        // question.
        QVERIFY(w.Start(firmware, {"--mode", "subsys", "--no-line-timing", "--fast-busy"}));
        TMainForm& form = *w.form;
        int maximum = 0;
        connect(form.progressBar, &QProgressBar::valueChanged, &form,
                [&] { maximum = std::max(maximum, form.progressBar->maximum()); });
        TModalAnswerer answers;
        form.programToolButton->trigger();
        QVERIFY(WaitFor([&] { return !form.isVisible(); }, 60000));
        QCOMPARE(answers.Titles(), (QStringList{"Confirm", "Information"}));
        QCOMPARE(answers.seen[1].text, QStringLiteral("Programming Complete"));
        QVERIFY(maximum > 1);
        QCOMPARE(w.sim.WaitForExit(), 0);
        const QByteArray flash = w.sim.Flash();
        const std::vector<uint8_t>& image = form.programFile.image.bytes;
        // Compares 0x80000..0x8F7FD, that is 0xF7FE = 63486 bytes. The image is indexed directly
        // by address, so its buffer reaches past 0x8F7FD.
        for (int a = 0x80000; a <= 0x8F7FD; ++a)
            if (uint8_t(flash[a]) != image[static_cast<size_t>(a)])
                QFAIL(qPrintable(QStringLiteral("flash differs at %1").arg(a, 5, 16)));
    }

    void ReadShowsTheChipBesideTheFile() {
        const QString firmware = ExamplePath(QStringLiteral("controller-256k.hex"));
        TSimWindow w;
        QVERIFY(w.Start(firmware, kFastChip));
        TMainForm& form = *w.form;
        form.SetEngineerMode(true);
        QVERIFY(form.readChipToolButton->isVisible());
        TModalAnswerer answers;
        bool chipShown = false;
        // Questions are answered in the order they appear: Yes to Confirm, OK to Set Program Mode,
        // and the third entry handles the properties dialog.
        answers.script = {TModalAnswerer::Press(QStringLiteral("Yes")),
                          TModalAnswerer::Press(QStringLiteral("OK")), [&](QWidget* dialog) {
                              // Read while the dialog is still open, before OK closes it.
                              chipShown = form.flashInfoDlg->ChipColumnVisible();
                              SaveScreenshot(dialog, QStringLiteral("properties-after-read"));
                              ClickButton(dialog, QStringLiteral("OK"));
                          }};
        form.readChipToolButton->trigger();
        QVERIFY(WaitFor([&] { return !form.isVisible(); }, 60000));
        QCOMPARE(answers.Titles(), (QStringList{"Confirm", "Set Program Mode", "Flash Programming Properties",
                                                "Information", "Set RUN Mode"}));
        QVERIFY(answers.seen[0].text.startsWith(QStringLiteral("Are you sure you want to read this CPU ?")));
        QCOMPARE(answers.seen[3].text, QStringLiteral("Chip Read Complete"));
        QVERIFY(chipShown);
        QCOMPARE(w.sim.WaitForExit(), 0);
    }

    // The chip's product page comes in two pieces 11 s apart: "No response" at 10 s, and the
    // second piece while the operator still reads it. Nothing may go on behind the box.
    void LateReplyBehindNoResponseMovesNothing() {
        const QString firmware = ExamplePath(QStringLiteral("controller-16k.hex"));
        TSimWindow w;
        QVERIFY(w.Start(firmware, kFastChip + QStringList{"--split", "read@1:2:11000"}));
        TMainForm& form = *w.form;

        QStringList statusWhileOpen;
        int progressMoves = 0;
        TModalAnswerer answers;
        answers.script = {TModalAnswerer::Press(QStringLiteral("Yes")),
                          TModalAnswerer::Press(QStringLiteral("OK")), [&](QWidget* box) {
                              // Connected only for as long as the Error box is open, so progress
                              // before the box does not count.
                              const QMetaObject::Connection moved =
                                  connect(form.progressBar, &QProgressBar::valueChanged, &form,
                                          [&] { ++progressMoves; });
                              statusWhileOpen << form.statusLabel->text();
                              QTest::qWait(3000); // the second piece arrives meanwhile
                              statusWhileOpen << form.statusLabel->text();
                              // Disconnected before OK, so anything the window does once the box
                              // closes is not counted.
                              disconnect(moved);
                              ClickButton(box, QStringLiteral("OK"));
                          }};
        form.programToolButton->trigger();
        // Done once three questions have been seen and the window is unlocked again.
        QVERIFY(WaitFor([&] { return answers.seen.size() >= 3 && !form.Locked(); }, 30000));
        // Gives any late effect of the second piece time to show before the checks.
        QTest::qWait(500);
        QCOMPARE(answers.Titles(), (QStringList{"Confirm", "Set Program Mode", "Error"}));
        QCOMPARE(answers.seen[2].text, QStringLiteral("No response"));
        // The status read both when the box opened and 3 s later.
        QCOMPARE(statusWhileOpen, (QStringList{"FAILED", "FAILED"}));
        QCOMPARE(progressMoves, 0);
        QVERIFY(form.isVisible());
        QVERIFY(form.programToolButton->isEnabled());
        QCOMPARE(w.sim.WaitForExit(), 0);
        const QByteArray flash = w.sim.Flash();
        // The card must still hold exactly its older build. The four-iterator std::equal also
        // fails if the lengths differ.
        const std::vector<uint8_t> older = CardInServiceFor(firmware);
        QVERIFY(std::equal(older.begin(), older.end(), flash.begin(), flash.end(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
    }

    void FailedOperationLeavesTheFileLoaded() {
        const QString firmware = ExamplePath(QStringLiteral("controller-16k.hex"));
        TSimWindow w;
        // The card wants another ID code than the file's.
        const QStringList args = kFastChip + QStringList{"--id-code", "01020304050607"};
        QVERIFY(w.Start(firmware, args));
        TMainForm& form = *w.form;
        TModalAnswerer answers;
        form.programToolButton->trigger();
        // The failure is shown by the third question and by the window unlocking.
        QVERIFY(WaitFor([&] { return answers.seen.size() >= 3 && !form.Locked(); }, 30000));
        QTest::qWait(50);
        QCOMPARE(answers.Titles(), (QStringList{"Confirm", "Set Program Mode", "Error"}));
        QVERIFY(answers.seen[2].text.startsWith(QStringLiteral("Operation failed performing")));
        QVERIFY(form.isVisible());
        QVERIFY(form.programToolButton->isVisible() && form.programToolButton->isEnabled());
        QVERIFY(form.fileMenu->isEnabled());
        // After the failure the status, progress, cursor, animation and title are all back to the
        // idle state, while the file stays loaded.
        QVERIFY(form.statusLabel->text().isEmpty());
        QCOMPARE(form.progressBar->value(), 0);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(!form.programAnimate->isVisible());
        QCOMPARE(form.windowTitle(), QStringLiteral("Flash Programmer"));
    }
};

QTEST_MAIN(ProgramRunTest)
#include "ProgramRunTest.moc"
