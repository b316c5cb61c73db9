// The operator's questions and messages: the few modal calls an operation makes, each answered
// synchronously. The window, the command line program and the tests implement them. What an
// operation only reports (status, progress, animations) goes to TOperationObserver instead.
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

// What the recovery ID code dialog returns when closed with OK.
enum class TIdCodeChoice { Default, Recovery1, Recovery2 };

class TOperatorQuestions {
public:
    virtual ~TOperatorQuestions() = default;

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
};
