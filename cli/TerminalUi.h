// The operator on a terminal: messages, status and progress on stderr, questions answered
// from the terminal, by --yes, or with No/Cancel when nobody is there to answer; with --json
// every event is also one JSON object a line on stdout.
#pragma once

#include "cli/AnswerBook.h"
#include "cli/ProgressView.h"
#include "operator/OperationObserver.h"
#include "operator/OperatorQuestions.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

class TTerminalUi : public TOperatorQuestions, public TOperationObserver {
public:
    bool assumeYes = false;
    bool quiet = false;     // messages are collected but not printed (JSON output)
    bool json = false;      // events as JSON lines on stdout
    int recoveryId = 0;     // 1 or 2: "&Use Recovery ID Code" checked and that code chosen
    int subSystemEntry = 0; // the sub-system entry to choose, from 1; 0 asks
    QStringList messages;   // every message shown, in order
    QString lastMessage;    // the last message-window, message box or refusal text

    // One card among several: its port as given, in every JSON event; where its lines and
    // progress go; the answers every card shares; and what begins a question put once for all.
    QString card;
    TProgressPlace place;
    std::shared_ptr<TAnswerBook> answers = std::make_shared<TAnswerBook>();
    QString allCards;

    // A progress bar (or plain progress lines) on stderr from now on, counting unit steps of
    // unitBytes each (0: not known).
    void ShowProgressOnStderr(const QString& unit, int unitBytes);
    // One JSON object on its own line on stdout (with --json only).
    void Emit(const QJsonObject& object);

    void ShowMessageForm(TMessageKind kind, const QString& text) override;
    void ShowPlainMessage(const QString& text) override;
    bool ShowCaptionBox(const QString& text, const QString& caption, TBoxButtons buttons) override;
    void ShowChipInfo(const ProductInfo& fileInfo, const ProductInfo& chipInfo) override;
    bool ConfirmYesNo(const QString& text) override;
    bool ShowInstructionDialog(const TInstruction& in) override;
    void CloseInstructionPrompt() override {}
    bool ShowSubSystemSelect(const SubSystemInfo& info, int& index) override;
    std::optional<TIdCodeChoice> ShowIdCodeSelection() override;
    std::optional<int32_t> ShowSelectPort(const QList<int32_t>& presentPorts) override;
    void ShowStatusText(const QString& text) override;
    void ShowProgress(int position, int maximum) override;
    void ShowBootVersionLabel(const QString& text) override;
    void ResetWindowAfterOperation() override;

protected:
    // Asks on the terminal; --yes answers yes, and without a terminal the answer is no.
    bool Ask(const QString& question, const QString& yesWord, const QString& noWord);
    // A line of this card's (after its prefix), and a line that concerns every card.
    void Print(const QString& line);
    void PrintForAll(const QString& line);
    void Message(const QString& kind, const QString& text, const QString& caption = {});

private:
    void Write(const QString& text);
    // Clears the progress off the terminal before a question is put below it.
    void ClearProgress();

    std::unique_ptr<TProgressView> progress_;
    QString lastStatus_;
    int lastPosition_ = -1;
    int lastMaximum_ = -1;
};
