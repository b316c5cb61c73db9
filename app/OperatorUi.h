// The one way the engine reaches the person at the keyboard. The window, the command line
// program and the tests each implement it; questions are answered synchronously.
#pragma once

#include <QString>

struct ProductInfo;

enum TMessageKind { mkError = 0, mkInformation = 1 };

enum class TBoxButtons { Ok, OkCancel };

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
};
