// The one way the engine reaches the person at the keyboard. The window, the command line
// program and the tests each implement it; questions are answered synchronously.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

struct ProductInfo;
struct SubSystemInfo;
struct TInstruction;

enum TMessageKind { mkError = 0, mkInformation = 1 };

enum class TBoxButtons { Ok, OkCancel };

enum class TAnimation { Program, Erase };

// What the recovery ID code dialog returns when closed with OK.
enum class TIdCodeChoice { Default, Recovery1, Recovery2 };

class TOperatorUi {
public:
    virtual ~TOperatorUi() = default;

    // The message window, shown modally: an error or an information.
    virtual void ShowMessageForm(TMessageKind kind, const QString& text) = 0;
    // A plain application message box with the program's own caption and an OK button.
    virtual void ShowPlainMessage(const QString& text) = 0;
    // A message box with its own caption; true when the operator chose OK.
    virtual bool ShowCaptionBox(const QString& text, const QString& caption, TBoxButtons buttons) = 0;
    // The properties dialog after a chip was read: the file's and the chip's information.
    virtual void ShowChipInfo(const ProductInfo& fileInfo, const ProductInfo& chipInfo) = 0;

    // A confirmation box with Yes and No (the Program, Erase and Read commands); true for Yes.
    virtual bool ConfirmYesNo(const QString& text) = 0;
    // The instruction dialog with in's caption, lines, picture number and buttons; true for OK.
    virtual bool ShowInstructionDialog(const TInstruction& in) = 0;
    // Closes an instruction dialog that is open from outside; it then reports Cancel.
    virtual void CloseInstructionPrompt() = 0;
    // Boot mode (entering) or run mode instruction for board pcbNo; the fallback box when the
    // board has no text. True when confirmed.
    bool ShowDeviceModePrompt(int32_t pcbNo, bool entering);
    // The base card's enable (entering) or disable slave programming instruction.
    bool ShowSlaveProgPrompt(int32_t pcbNo, bool entering);
    // The sub-system selection dialog filled from info; on OK, index is the entry chosen (from 0).
    virtual bool ShowSubSystemSelect(const SubSystemInfo& info, int& index) = 0;
    // The recovery ID code dialog; nothing when it was closed other than with OK.
    virtual std::optional<TIdCodeChoice> ShowIdCodeSelection() = 0;
    // "Select Port": the stored serial port number names no port, so the operator picks one
    // of these present ones (COM numbers, the first preselected) for this operation only.
    // Nothing for Cancel.
    virtual std::optional<int32_t> ShowSelectPort(const QList<int32_t>& presentPorts) = 0;

    // The status bar's text (StatusLabel).
    virtual void ShowStatusText(const QString& text) = 0;
    // The status bar's progress bar.
    virtual void ShowProgress(int position, int maximum) = 0;
    // BootModeLabel made visible with text.
    virtual void ShowBootVersionLabel(const QString& text) = 0;
    // BootModeLabel's text emptied; whether it is visible stays as it was.
    virtual void ClearBootVersionLabel() = 0;
    virtual void StartAnimation(TAnimation which) = 0;
    // Stops the animation and hides it.
    virtual void StopAnimation(TAnimation which) = 0;
    // Disables the Open and Program buttons and the menus; hourglass cursor.
    virtual void LockWindowForOperation() = 0;
    // The window's part of the reset (the engine closes the port): buttons and menus enabled,
    // cursor back, animations stopped and hidden, status text emptied, progress 0.
    virtual void ResetWindowAfterOperation() = 0;
    // Whether the application is minimised (the title then shows the progress).
    virtual bool Minimised() const = 0;
    virtual void SetApplicationTitle(const QString& title) = 0;
    // A completed operation ends the program; the port is already closed.
    virtual void CloseProgram() = 0;
};
