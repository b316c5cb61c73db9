// Helpers for the window tests: a private settings store, the bundled example files, modal
// dialogs answered as they open, and screenshots on request.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

// Points the settings store at a fresh temporary folder for as long as it lives.
class TSettingsSandbox {
public:
    TSettingsSandbox();
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

QString ExamplePath(const QString& name);
// Writes content to dir/name and returns the path.
QString WriteTestFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content);

// Every text a dialog shows: its labels (and a message box's text), joined by '|'.
QString DialogText(QWidget* dialog);
// Clicks the dialog's button with this caption ('&' ignored); false when there is none.
bool ClickButton(QWidget* dialog, const QString& caption);

// Answers modal dialogs as they open. Each one is recorded; the next scripted answer is used,
// or, when the script is empty, the default: "Yes", else "OK", else accept().
class TModalAnswerer : public QObject {
    Q_OBJECT
public:
    struct TSeen {
        QString title;
        QString text;
    };
    using TAnswer = std::function<void(QWidget*)>;

    TModalAnswerer();
    ~TModalAnswerer() override;

    std::vector<TSeen> seen;
    std::deque<TAnswer> script;

    static TAnswer Press(const QString& caption);
    QStringList Titles() const;
    QStringList Texts() const;

private:
    void Poll();

    QTimer timer_;
    QWidget* handled_ = nullptr;
};

// Saves a picture of the widget as DIR/name.png when FLASHPROG_SCREENSHOTS=DIR is set.
void SaveScreenshot(QWidget* widget, const QString& name);
// Waits, with the event loop running, until done() is true; false on time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000);
