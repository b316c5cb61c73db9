/*
 * Test helpers for driving the program's dialogs. TSettingsSandbox sends user settings to a
 * temporary folder. DialogText and ClickButton read a dialog through its visible labels and press
 * it through its button captions. TModalAnswerer uses them on a 5 ms timer to answer each modal
 * window as it appears. SaveScreenshot and WaitFor both spin the event loop with QTest::qWait, so
 * timers and queued answers keep running while a test waits.
 */
#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

// Both the INI and the native user-scope paths point into the folder, which affects settings
// objects created afterwards; nothing sets the paths back when the sandbox is destroyed.
TSettingsSandbox::TSettingsSandbox() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
}

QString ExamplePath(const QString& name) {
    return QStringLiteral(FLASHPROG_SOURCE_DIR "/examples/") + name;
}

QString WriteTestFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

// A message box's text may also sit in one of its labels, so each text is added only once; labels
// that are hidden within the dialog are skipped.
QString DialogText(QWidget* dialog) {
    QStringList texts;
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        texts << box->text();
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisibleTo(dialog) && !label->text().isEmpty() && !texts.contains(label->text()))
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}

// Only the first visible, enabled button whose caption matches once the & mnemonics are removed
// gets clicked.
bool ClickButton(QWidget* dialog, const QString& caption) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(dialog) && button->isEnabled() &&
            button->text().remove(QLatin1Char('&')) == caption) {
            button->click();
            return true;
        }
    }
    return false;
}

TModalAnswerer::TModalAnswerer() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &TModalAnswerer::Poll);
    timer_.start();
}

TModalAnswerer::~TModalAnswerer() = default;

TModalAnswerer::TAnswer TModalAnswerer::Press(const QString& caption) {
    return [caption](QWidget* dialog) {
        if (!ClickButton(dialog, caption))
            qWarning("no button %s", qPrintable(caption));
    };
}

QStringList TModalAnswerer::Titles() const {
    QStringList titles;
    for (const TSeen& s : seen)
        titles << s.title;
    return titles;
}

QStringList TModalAnswerer::Texts() const {
    QStringList texts;
    for (const TSeen& s : seen)
        texts << s.text;
    return texts;
}

// handled_ keeps a dialog that stays open from being answered again on every 5 ms tick. It is
// cleared when no modal is showing, so the next modal gets answered.
void TModalAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        handled_ = nullptr;
        return;
    }
    if (modal == handled_)
        return;
    handled_ = modal;
    seen.push_back({modal->windowTitle(), DialogText(modal)});
    if (!script.empty()) {
        const TAnswer answer = script.front();
        script.pop_front();
        answer(modal);
    } else if (!ClickButton(modal, QStringLiteral("Yes")) && !ClickButton(modal, QStringLiteral("OK"))) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->accept();
    }
    // A dialog that closed may be shown again at once (the message window twice in a row).
    if (!modal->isVisible())
        handled_ = nullptr;
}

void SaveScreenshot(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("FLASHPROG_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(20); // pending layout changes first
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// qWait processes events between checks, so the awaited work can progress; done() is tested before
// the deadline, so it still counts when it becomes true at the last moment.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}
