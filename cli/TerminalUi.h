// The operator interface on a terminal: messages on stderr, questions answered from the
// terminal, by --yes, or with No/Cancel when nobody is there to answer.
#pragma once

#include <QStringList>

#include "app/OperatorUi.h"

class TTerminalUi : public TOperatorUi {
public:
    bool assumeYes = false;
    bool quiet = false;     // messages are collected but not printed (JSON output)
    QStringList messages;   // every message shown, in order

    void ShowMessageForm(TMessageKind kind, const QString& text) override;
    void ShowPlainMessage(const QString& text) override;
    bool ShowCaptionBox(const QString& text, const QString& caption, TBoxButtons buttons) override;
    void ShowChipInfo(const ProductInfo& fileInfo, const ProductInfo& chipInfo) override;

protected:
    // Asks on the terminal; --yes answers yes, and without a terminal the answer is no.
    bool Ask(const QString& question, const QString& yesWord, const QString& noWord);
    void Print(const QString& line);
};
