// An operator for tests, both the questions and the observer: records everything the engine
// shows and answers questions from a script (or OK when the script has run out).
#pragma once

#include "image/ProductInfo.h"
#include "operator/Instructions.h"
#include "operator/OperationObserver.h"
#include "operator/OperatorQuestions.h"
#include "subsystem/SubSystemSelect.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

class TScriptedOperatorUi : public TOperatorQuestions, public TOperationObserver {
public:
    struct TShown {
        QString what; // "error", "information", "plain", "box"
        QString text;
        QString caption;
    };
    std::vector<TShown> shown;
    std::deque<bool> answers; // next answers to OK/Cancel questions; empty: OK
    int chipInfoShown = 0;
    ProductInfo lastChipInfo;

    // Everything else the engine drives, in order: "confirm:TEXT", "instruction:NUMBER",
    // "subsystem:ENTRIES", "idcode", "selectport:COM1,COM3", "status:TEXT", "progress:POS/MAX",
    // "bootversion:TEXT", "start:program", "stop:erase", "lock", "reset", "title:TEXT", "close",
    // "closeprompt".
    QStringList events;
    std::deque<bool> confirmAnswers;     // Yes/No confirmations; empty: Yes
    std::deque<bool> instructionAnswers; // instruction dialogs with Cancel; empty: OK
    int subSystemIndex = 0;              // entry chosen in the sub-system dialog
    bool subSystemOk = true;
    std::optional<TIdCodeChoice> idCodeChoice = TIdCodeChoice::Default;
    int selectPortIndex = 0; // entry chosen in the "Select Port" dialog, when there is one
    bool selectPortOk = true;
    bool minimised = false;
    QString statusText;
    QString bootVersionLabel;
    int progressPosition = 0;
    int progressMaximum = 0;
    int closed = 0;
    // Runs inside an instruction dialog, as a nested event loop would (e.g. a reply arriving).
    std::function<void()> whileInstructionOpen;
    bool instructionClosedFromOutside = false;
    // Runs inside every message, instruction and question before it is answered, as the
    // window's nested event loop does. Boxes open at once, and the most ever open together.
    std::function<void()> whileOpen;
    int open = 0;
    int mostOpen = 0;

    void ShowMessageForm(TMessageKind kind, const QString& text) override {
        shown.push_back(
            {kind == mkError ? QStringLiteral("error") : QStringLiteral("information"), text, {}});
        Dwell();
    }
    void ShowPlainMessage(const QString& text) override {
        shown.push_back({QStringLiteral("plain"), text, {}});
        Dwell();
    }
    bool ShowCaptionBox(const QString& text, const QString& caption, TBoxButtons buttons) override {
        shown.push_back({QStringLiteral("box"), text, caption});
        Dwell();
        if (buttons == TBoxButtons::Ok || answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowChipInfo(const ProductInfo&, const ProductInfo& chipInfo) override {
        Dwell();
        ++chipInfoShown;
        lastChipInfo = chipInfo;
    }

    bool ConfirmYesNo(const QString& text) override {
        events << QStringLiteral("confirm:") + text;
        Dwell();
        return Next(confirmAnswers);
    }
    bool ShowInstructionDialog(const TInstruction& in) override {
        events << QStringLiteral("instruction:%1").arg(in.number);
        instructionClosedFromOutside = false;
        Dwell();
        if (whileInstructionOpen)
            std::exchange(whileInstructionOpen, nullptr)();
        if (instructionClosedFromOutside)
            return false;
        return !in.cancelVisible || Next(instructionAnswers);
    }
    void CloseInstructionPrompt() override {
        events << QStringLiteral("closeprompt");
        instructionClosedFromOutside = true;
    }
    bool ShowSubSystemSelect(const SubSystemInfo& info, int& index) override {
        events << QStringLiteral("subsystem:") + SubSystemSelectEntries(info).join(QLatin1Char(','));
        Dwell();
        index = subSystemIndex;
        return subSystemOk;
    }
    std::optional<TIdCodeChoice> ShowIdCodeSelection() override {
        events << QStringLiteral("idcode");
        Dwell();
        return idCodeChoice;
    }
    std::optional<int32_t> ShowSelectPort(const QList<int32_t>& presentPorts) override {
        QStringList entries;
        for (const int32_t n : presentPorts)
            entries << QStringLiteral("COM%1").arg(n);
        events << QStringLiteral("selectport:") + entries.join(QLatin1Char(','));
        Dwell();
        if (!selectPortOk || selectPortIndex < 0 || selectPortIndex >= presentPorts.size())
            return std::nullopt;
        return presentPorts[selectPortIndex];
    }
    void ShowStatusText(const QString& text) override {
        statusText = text;
        events << QStringLiteral("status:") + text;
    }
    void ShowProgress(int position, int maximum) override {
        progressPosition = position;
        progressMaximum = maximum;
        events << QStringLiteral("progress:%1/%2").arg(position).arg(maximum);
    }
    void ShowBootVersionLabel(const QString& text) override {
        bootVersionLabel = text;
        events << QStringLiteral("bootversion:") + text;
    }
    void ClearBootVersionLabel() override { bootVersionLabel.clear(); }
    void StartAnimation(TAnimation which) override { events << QStringLiteral("start:") + Name(which); }
    void StopAnimation(TAnimation which) override { events << QStringLiteral("stop:") + Name(which); }
    void LockWindowForOperation() override { events << QStringLiteral("lock"); }
    void ResetWindowAfterOperation() override {
        statusText.clear();
        progressPosition = 0;
        events << QStringLiteral("reset");
    }
    // The title as the window makes it of the progress, minimised or not.
    void ShowTitleProgress(int percent) override {
        const QString title = ProgressTitle(percent, minimised);
        if (events.isEmpty() || events.last() != QStringLiteral("title:") + title)
            events << QStringLiteral("title:") + title;
    }
    void CloseProgram() override {
        ++closed;
        events << QStringLiteral("close");
    }

    // The events that start with prefix, in order.
    QStringList Events(const QString& prefix) const {
        QStringList found;
        for (const QString& e : events)
            if (e.startsWith(prefix))
                found << e;
        return found;
    }

    QStringList Texts() const {
        QStringList texts;
        for (const TShown& s : shown)
            texts << s.text;
        return texts;
    }

private:
    void Dwell() {
        if (!whileOpen)
            return;
        mostOpen = std::max(mostOpen, ++open);
        whileOpen();
        --open;
    }
    static bool Next(std::deque<bool>& script) {
        if (script.empty())
            return true;
        const bool answer = script.front();
        script.pop_front();
        return answer;
    }
    static QString Name(TAnimation which) {
        return which == TAnimation::Program ? QStringLiteral("program") : QStringLiteral("erase");
    }
};
