// The window with "Simulated card" as its port, as a trainer uses it: each operation starts a
// card of its own that holds the loaded file, programs it, and ends it; a firmware file dropped
// on the window loads as with File > Open. The programming run and the dialogs also measure how
// long the event loop is ever held up, and print it.
#include "GuiTestSupport.h"
#include "app/AboutForm.h"
#include "app/MainForm.h"
#include "app/Mruf.h"
#include "comms/BaudRateDlg.h"
#include "comms/ComPortDlg.h"
#include "comms/Settings.h"
#include "image/FlashInfoDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <set>

namespace {

// The longest stretch in which the event loop ran nothing, and what the status bar said then.
class TStallMeter : public QObject {
public:
    // A precise 2 ms timer. Each tick subtracts the tick length from the time since the previous
    // tick; a tick arriving 52 ms after the last one counts as a 50 ms stall. Measuring starts at
    // construction.
    explicit TStallMeter(const QLabel* status) : status_(status) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 gap = clock_.restart() - kTickMs;
            if (gap > longest) {
                longest = gap;
                during = status_->text();
            }
        });
        clock_.start();
        timer_.start();
    }
    // Writes the result through qInfo, so it appears in the test output whether the test passes or
    // fails.
    void Print(const char* what) const {
        qInfo("longest event-loop stall %s: %lld ms (status \"%s\")", what, longest, qPrintable(during));
    }

    // Starts at 0, so a run without a late tick prints 0 ms and an empty status.
    qint64 longest = 0;
    QString during;

private:
    static constexpr int kTickMs = 2;
    const QLabel* status_;
    QTimer timer_;
    QElapsedTimer clock_;
};

// The window started with a file and only "ComPortPath=sim" in its settings. Each card it starts
// leaves its final flash in a dump file, and its flash starts unlike the file in every page the
// run must write, so a page the run missed shows.
struct TSimCardWindow {
    TSettingsSandbox settings;
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
    QString dump;

    // FLASHSIM and the "sim" port are set before the form is built. The hook captures simArgs by
    // value and this by pointer, and appends the dump path and a 120 timeout to each card's
    // arguments.
    bool Start(const QString& firmware, const QStringList& simArgs) {
        qputenv("FLASHSIM", FLASHSIM_PATH);
        WriteComPortPath(QStringLiteral("sim"));
        form = std::make_unique<TMainForm>(QStringList{firmware});
        dump = dir.filePath(QStringLiteral("card.bin"));
        form->prepareSimCard = [this, simArgs](std::vector<uint8_t>& flash, QStringList& args) {
            Scramble(flash);
            args << simArgs << QStringLiteral("--dump") << dump << QStringLiteral("--timeout")
                 << QStringLiteral("120");
        };
        form->show();
        // The window counts as ready once the file name label shows a loaded file.
        return QTest::qWaitForWindowExposed(form.get()) &&
               WaitFor([&] { return !form->boldFileNameLabel->text().isEmpty(); });
    }

    // Every used page but those the card's checks read before writing (product block, checksum
    // and ID code) is turned into something else.
    void Scramble(std::vector<uint8_t>& flash) const {
        // Pages are 256 bytes: address / 256 is the page number, so 0x3F00 is page 0x3F. XOR with
        // 0xA5 changes every byte, for example 0xFF becomes 0x5A, so any page the run skips
        // differs from the file.
        const ProgramRange& range = form->programFile.image.range;
        std::set<int32_t> kept{range.blockAddress / 256, range.checksumAddress / 256};
        for (int32_t a : range.idCodeAddresses)
            kept.insert(a / 256);
        for (int32_t a = range.start; a <= range.top; ++a)
            if (kept.count(a / 256) == 0)
                flash[static_cast<size_t>(a)] ^= 0xA5;
    }

    // Ends the window (and with it the card's session) and compares the card with the file.
    QString Mismatch() {
        // The image and range are copied before reset, because they belong to the form.
        const std::vector<uint8_t> image = form->programFile.image.bytes;
        const ProgramRange range = form->programFile.image.range;
        // Destroying the form ends the card's session, so the dump file exists only after this
        // line.
        form.reset();
        QFile file(dump);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("no dump from the simulated card");
        const QByteArray flash = file.readAll();
        if (flash.size() != qsizetype(image.size()))
            return QStringLiteral("dump of %1 bytes").arg(flash.size());
        // Only start..top is compared. The first differing address is returned in hex and padded
        // to 5 characters.
        for (int32_t a = range.start; a <= range.top; ++a)
            if (uint8_t(flash[a]) != image[static_cast<size_t>(a)])
                return QStringLiteral("the card differs from the file at %1").arg(a, 5, 16);
        return {};
    }
};

// Acceptance is taken from the enter event. The drop is sent even when the enter was refused, so a
// refused drop is also shown to change nothing.
void Drop(QWidget* target, const QList<QUrl>& urls, bool* accepted) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    *accepted = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

class SimulatedCardTest : public QObject {
    Q_OBJECT
private slots:
    // Line timing and the card's real busy times, as a trainer sees it.
    void ProgramsAControllerCard() {
        TSimCardWindow w;
        // No extra arguments, so the card runs with its full timing.
        QVERIFY(w.Start(ExamplePath(QStringLiteral("controller-16k.hex")), {}));
        TMainForm& form = *w.form;
        QVERIFY(form.simulatedCardLabel->isVisible());
        QVERIFY(form.programToolButton->isVisible());
        SaveScreenshot(&form, QStringLiteral("main-simulated-card"));

        // Created just before the trigger, so it measures only the programming run.
        TStallMeter stall(form.statusLabel);
        TModalAnswerer answers;
        form.programToolButton->trigger();
        QVERIFY(WaitFor([&] { return !form.isVisible(); }, 60000));
        stall.Print("during programming (16K controller, line timing)");
        QCOMPARE(answers.Titles(),
                 (QStringList{"Confirm", "Set Program Mode", "Information", "Set RUN Mode"}));
        QCOMPARE(answers.seen[2].text, QStringLiteral("Programming Complete"));
        // Mismatch destroys the window's form, so w.form is not used after this line.
        const QString mismatch = w.Mismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void ProgramsASubSystemCard() {
        TSimCardWindow w;
        QVERIFY(w.Start(ExamplePath(QStringLiteral("subsystem.hex")), {"--no-line-timing", "--fast-busy"}));
        TModalAnswerer answers;
        w.form->programToolButton->trigger();
        QVERIFY(WaitFor([&] { return !w.form->isVisible(); }, 60000));
        QCOMPARE(answers.Titles(), (QStringList{"Confirm", "Information"}));
        QCOMPARE(answers.seen[1].text, QStringLiteral("Programming Complete"));
        const QString mismatch = w.Mismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // Every operation has its own card: a refused one ends it, the next starts another.
    void EachOperationStartsItsOwnCard() {
        TSimCardWindow w;
        QVERIFY(
            w.Start(ExamplePath(QStringLiteral("controller-16k.hex")), {"--no-line-timing", "--fast-busy"}));
        TMainForm& form = *w.form;
        TModalAnswerer answers;
        // Only the first question is scripted, and "No" refuses it. The second run's questions,
        // beyond the script, are not answered by a script entry.
        answers.script = {TModalAnswerer::Press(QStringLiteral("No"))};
        form.programToolButton->trigger();
        QVERIFY(WaitFor([&] { return answers.seen.size() == 1 && !form.Locked(); }));
        QVERIFY(form.isVisible());
        // The same window starts a second operation, which must start a new card.
        form.programToolButton->trigger();
        QVERIFY(WaitFor([&] { return !form.isVisible(); }, 60000));
        QCOMPARE(answers.Titles(),
                 (QStringList{"Confirm", "Confirm", "Set Program Mode", "Information", "Set RUN Mode"}));
        QCOMPARE(answers.seen[3].text, QStringLiteral("Programming Complete"));
        const QString mismatch = w.Mismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void ACardThatCannotStartIsReported() {
        TSimCardWindow w;
        QVERIFY(w.Start(ExamplePath(QStringLiteral("controller-16k.hex")), {}));
        // Changed after Start, so the file loads normally and only the card launch at the
        // operation fails. Each test's Start sets the variable again.
        qputenv("FLASHSIM", "/nonexistent/flashsim");
        TModalAnswerer answers;
        w.form->programToolButton->trigger();
        QVERIFY(WaitFor([&] { return answers.seen.size() == 1 && !w.form->Locked(); }));
        QCOMPARE(answers.seen[0].title, QStringLiteral("Error"));
        QVERIFY2(answers.seen[0].text.startsWith(QStringLiteral("Cannot start the simulated card")),
                 qPrintable(answers.seen[0].text));
        QVERIFY(w.form->programToolButton->isEnabled());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // With a job log chosen, a programming run adds its record after those the log holds.
    void AProgramRunAppendsItsJobRecord() {
        TSimCardWindow w;
        const QString log = w.dir.filePath(QStringLiteral("jobs.jsonl"));
        // A record already in the log, which the run must leave in place at the front.
        const QByteArray before = "{\"result\":\"completed\"}\n";
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        file.close();
        QVERIFY(
            w.Start(ExamplePath(QStringLiteral("controller-16k.hex")), {"--no-line-timing", "--fast-busy"}));
        TMainForm& form = *w.form;
        // Replaces the file dialog, so the menu item chooses this log without a window.
        form.askJobLogName = [&] { return log; };
        form.jobLogMItem->trigger();
        QCOMPARE(ReadJobLog(), log);
        TModalAnswerer answers;
        form.programToolButton->trigger();
        QVERIFY(WaitFor([&] { return !form.isVisible(); }, 60000));
        QCOMPARE(answers.Titles(),
                 (QStringList{"Confirm", "Set Program Mode", "Information", "Set RUN Mode"}));
        // Read before Mismatch, which destroys the form.
        const int pages = form.programFile.UsedPages();
        QVERIFY2(w.Mismatch().isEmpty(), "the card was programmed");

        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith(before));
        const QList<QByteArray> lines = text.mid(before.size()).split('\n');
        // Splitting "record\n" on '\n' gives the record and an empty string.
        QCOMPARE(lines.size(), 2); // one record and the line end after it
        const QJsonObject record = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(record["operation"], "program");
        QCOMPARE(record["result"], "completed");
        QCOMPARE(record["exit_code"], 0);
        QCOMPARE(record["message"], "Programming Complete");
        QCOMPARE(record["simulated_card"], true);
        QCOMPARE(record["pages_written"], pages);
        QCOMPARE(record["file"].toObject()["path"], ExamplePath(QStringLiteral("controller-16k.hex")));
    }

    // A job log that cannot be written is told before the program closes, and the operation
    // stays completed.
    void AJobLogThatCannotBeWrittenIsTold() {
        TSimCardWindow w;
        QVERIFY(
            w.Start(ExamplePath(QStringLiteral("controller-16k.hex")), {"--no-line-timing", "--fast-busy"}));
        TMainForm& form = *w.form;
        // A folder cannot be opened as a file for writing, so the record write fails.
        WriteJobLog(w.dir.path()); // a folder
        form.SetEngineerMode(true);
        TModalAnswerer answers;
        bool shownBeforeClosing = false;
        // Yes, OK, OK, then the Error box, in which the window's visibility is recorded before OK
        // is pressed.
        answers.script = {TModalAnswerer::Press(QStringLiteral("Yes")),
                          TModalAnswerer::Press(QStringLiteral("OK")),
                          TModalAnswerer::Press(QStringLiteral("OK")), [&](QWidget* box) {
                              shownBeforeClosing = form.isVisible();
                              ClickButton(box, QStringLiteral("OK"));
                          }};
        form.eraseToolButton->trigger();
        QVERIFY(WaitFor([&] { return !form.isVisible(); }, 60000));
        QCOMPARE(answers.Titles(), (QStringList{"Confirm", "Set Program Mode", "Information", "Error"}));
        QCOMPARE(answers.seen[2].text, QStringLiteral("Erase Complete"));
        QVERIFY2(answers.seen[3].text.startsWith(QStringLiteral("The job log could not be written")),
                 qPrintable(answers.seen[3].text));
        QVERIFY(shownBeforeClosing);
    }

    // Choosing the port in the dialog counts for the next operation, and shows.
    void ThePortChoiceShowsAtOnce() {
        TSettingsSandbox settings;
        // An empty file list, so the window starts with nothing loaded.
        TMainForm form({});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.simulatedCardLabel->isVisible());
        TModalAnswerer answers;
        answers.script = {[&](QWidget* dialog) {
            // Selects the entry by its shown text, then confirms the dialog with OK.
            form.comPortDlg->portCombo->setCurrentIndex(
                form.comPortDlg->portCombo->findText("Simulated card"));
            ClickButton(dialog, QStringLiteral("OK"));
        }};
        form.menuItemComPort->trigger();
        // Checked straight after the dialog, with no wait and no operation run.
        QVERIFY(form.simulatedCardLabel->isVisible());
        QCOMPARE(ReadComPortPath(), QStringLiteral("sim"));
    }

    // Dropped firmware loads with the same messages and recent-files entry as "&Open...";
    // anything else dropped is ignored.
    void DroppedFilesOpenAsWithOpen_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("taken");
        const QByteArray bad(":0400000001020304F2\n");
        // An empty content column means the 16K example copied under the row's name.
        QTest::newRow("HEX file") << "firmware.hex" << QByteArray() << true;
        QTest::newRow("HEX file, upper-case name") << "FIRMWARE.HEX" << QByteArray() << true;
        QTest::newRow("broken HEX file") << "broken.hex" << bad << true;
        QTest::newRow("raw image") << "image.bin" << QByteArray(16, '\x5A') << true;
        QTest::newRow("text file") << "notes.txt" << QByteArray("hello\n") << false;
    }
    void DroppedFilesOpenAsWithOpen() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, taken);
        TSettingsSandbox settings;
        QTemporaryDir dir;
        // No content: the 16K example under that name.
        const QString path = dir.filePath(name);
        // With no content the example is copied; otherwise the row's bytes are written under that
        // name.
        if (content.isEmpty())
            QVERIFY(QFile::copy(ExamplePath(QStringLiteral("controller-16k.hex")), path));
        else
            WriteTestFile(dir, name, content);

        // What "&Open..." shows and leaves, in a window of its own.
        QStringList openTexts;
        QString openLabel;
        bool openProgrammable = false;
        {
            // The Open run gets its own window in its own scope, so it is gone before the drop
            // window exists. A fresh sandbox keeps its recent-files entry out of the drop window.
            TMainForm form({});
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.askOpenFileName = [&] { return path; };
            TModalAnswerer answers;
            form.menuItemOpen->trigger();
            QTest::qWait(50);
            openTexts = answers.Texts();
            openLabel = form.boldFileNameLabel->text();
            openProgrammable = form.programFile.programmingActionsOn;
        }
        TSettingsSandbox fresh;
        TMainForm form({});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TModalAnswerer answers;
        bool accepted = false;
        Drop(&form, {QUrl::fromLocalFile(path)}, &accepted);
        QTest::qWait(50);
        QCOMPARE(accepted, taken);
        // A refused drop raises no question, loads no file and adds no recent-files entry.
        if (!taken) {
            QVERIFY(answers.seen.empty());
            QVERIFY(form.boldFileNameLabel->text().isEmpty());
            QVERIFY(TMruf::NameOfItem(form.menuItemMRUF[0]).isEmpty());
            return;
        }
        QCOMPARE(answers.Texts(), openTexts);
        QCOMPARE(form.boldFileNameLabel->text(), openLabel);
        QCOMPARE(form.programFile.programmingActionsOn, openProgrammable);
        // The dropped path becomes recent-files entry 1, as Open makes it.
        QCOMPARE(TMruf::NameOfItem(form.menuItemMRUF[0]), path);
    }

    void DropsOfSeveralFilesOrNoFileAreIgnored() {
        TSettingsSandbox settings;
        const QString hex = ExamplePath(QStringLiteral("controller-16k.hex"));
        TMainForm form({});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Four refused cases: two files at once, a URL that is not a local file, a local file that
        // does not exist, and an empty list.
        for (const QList<QUrl>& urls :
             {QList<QUrl>{QUrl::fromLocalFile(hex), QUrl::fromLocalFile(hex)},
              QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/a.hex"))},
              QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/nonexistent/a.hex"))}, QList<QUrl>{}}) {
            // Starts as true, so the check below depends on Drop having set it.
            bool accepted = true;
            Drop(&form, urls, &accepted);
            QVERIFY(!accepted);
        }
        QVERIFY(form.boldFileNameLabel->text().isEmpty());
    }

    // The window's menus and dialogs, each opened and closed as an operator would.
    void DialogsDoNotHoldUpTheWindow() {
        TSettingsSandbox settings;
        TMainForm form({ExamplePath(QStringLiteral("controller-16k.hex"))});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(WaitFor([&] { return form.programFile.programmingActionsOn; }));
        form.SetEngineerMode(true);
        const std::vector<std::pair<const char*, std::function<void()>>> steps{
            {"Help menu",
             [&] {
                 // exec() blocks, so a single-shot close after 100 ms is queued first to end the
                 // menu.
                 QTimer::singleShot(100, form.helpMenu, &QMenu::close);
                 form.helpMenu->exec(form.mapToGlobal(QPoint(0, 0)));
             }},
            {"About", [&] { form.menuItemAbout->trigger(); }},
            {"COM Port", [&] { form.menuItemComPort->trigger(); }},
            {"Baud Rate", [&] { form.menuItemBaudRate->trigger(); }},
            {"Hex File", [&] { form.menuItemHexFile->trigger(); }},
            {"PC Flash Info", [&] { form.menuItemPcFlashInfo->trigger(); }},
        };
        for (const auto& [name, open] : steps) {
            TStallMeter stall(form.statusLabel);
            TModalAnswerer answers;
            answers.script = {[](QWidget* dialog) {
                // Tries Cancel, then OK, and rejects the dialog only when it has neither button.
                if (!ClickButton(dialog, QStringLiteral("Cancel")) &&
                    !ClickButton(dialog, QStringLiteral("OK")))
                    qobject_cast<QDialog*>(dialog)->reject();
            }};
            open();
            // Lets the dialog open and close before the stall is printed.
            QTest::qWait(30);
            stall.Print(name);
        }
    }
};

QTEST_MAIN(SimulatedCardTest)
#include "SimulatedCardTest.moc"
