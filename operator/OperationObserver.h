// What an operation reports while it runs: status text, progress, the boot version, the
// animations, the window's lock and reset, and the title's progress. Every call does nothing
// by default, so a front end implements only what it shows.
#pragma once

#include <QString>

enum class TAnimation { Program, Erase };

class TOperationObserver {
public:
    virtual ~TOperationObserver() = default;

    // The status bar's text (StatusLabel).
    virtual void ShowStatusText(const QString&) {}
    // The status bar's progress bar.
    virtual void ShowProgress(int /*position*/, int /*maximum*/) {}
    // BootModeLabel made visible with text.
    virtual void ShowBootVersionLabel(const QString&) {}
    // BootModeLabel's text emptied; whether it is visible stays as it was.
    virtual void ClearBootVersionLabel() {}
    virtual void StartAnimation(TAnimation) {}
    // Stops the animation and hides it.
    virtual void StopAnimation(TAnimation) {}
    // Disables the Open and Program buttons and the menus; hourglass cursor.
    virtual void LockWindowForOperation() {}
    // The window's part of the reset (the engine closes the port): buttons and menus enabled,
    // cursor back, animations stopped and hidden, status text emptied, progress 0.
    virtual void ResetWindowAfterOperation() {}
    // The progress in percent, after every reply the engine has judged.
    virtual void ShowTitleProgress(int /*percent*/) {}
    // A completed operation ends the program; the port is already closed.
    virtual void CloseProgram() {}
};

// The application's title for percent: the progress while minimised ("Done" at 100), the
// program's name otherwise.
QString ProgressTitle(int percent, bool minimised);
