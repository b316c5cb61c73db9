/*
 * Plays the operator's part on the terminal: each dialog the engine would show becomes a line on
 * stderr or a question answered at the terminal or by --yes, and, with --json, an event on stdout.
 * Output passes through Print, PrintForAll and Write, which add the card's prefix, stay silent
 * when quiet, and either print above the shared card board or clear the progress bar first.
 * Questions pass through Ask and the shared answer book, so an answer given once serves every card
 * asking the same text. Status and progress repeats are dropped before they reach the events and
 * the TProgressView.
 */
#include "cli/TerminalUi.h"

#include "cli/CardBoard.h"
#include "cli/ProductView.h"
#include "operator/Instructions.h"
#include "subsystem/SubSystemSelect.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <unistd.h>

// Quiet (JSON) runs get no view; the view draws a bar only when stderr is a terminal, and it takes
// the card's place so its bar lands on that card's board row.
void TTerminalUi::ShowProgressOnStderr(const QString& unit, int unitBytes) {
    if (!quiet)
        progress_ = std::make_unique<TProgressView>(isatty(STDERR_FILENO), unit, unitBytes, place);
}

// One compact JSON object a line on stdout, flushed at once so a reader sees each event as it
// happens; the card's label is added when it has one.
void TTerminalUi::Emit(const QJsonObject& object) {
    if (!json)
        return;
    QJsonObject event = object;
    if (!card.isEmpty())
        event.insert(QStringLiteral("card"), card);
    std::printf("%s\n", QJsonDocument(event).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void TTerminalUi::Print(const QString& line) {
    // Every line begins with the card, so that the lines of several can be told apart.
    QString text = line;
    // With a prefix, each line inside the text gets it too: "a\nb" under "COM3  " prints "COM3  a"
    // and "COM3  b".
    if (!place.prefix.isEmpty())
        text.replace(QLatin1Char('\n'), QLatin1Char('\n') + place.prefix);
    Write(place.prefix + text);
}

// allCards is empty for a single card, so the line goes out bare; the card prefix is not added, as
// the line speaks for all the cards.
void TTerminalUi::PrintForAll(const QString& line) {
    Write(allCards + line);
}

// On a board the text goes above its rows, which stay in place; without a board a drawn bar is
// wiped first so the text starts at column 0.
void TTerminalUi::Write(const QString& text) {
    if (quiet)
        return;
    if (place.board) {
        place.board->PrintAbove(text);
        return;
    }
    if (progress_)
        progress_->Interrupt();
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void TTerminalUi::ClearProgress() {
    if (place.board)
        place.board->Clear();
    else if (progress_)
        progress_->Interrupt();
}

// Each message text is kept in messages even when quiet, and an event is sent when JSON is on.
void TTerminalUi::Message(const QString& kind, const QString& text, const QString& caption) {
    messages << text;
    QJsonObject o{{"type", "message"}, {"kind", kind}, {"text", text}};
    if (!caption.isEmpty())
        o.insert("caption", caption);
    Emit(o);
}

// lastMessage becomes the result event's message and the summary's Message column.
void TTerminalUi::ShowMessageForm(TMessageKind kind, const QString& text) {
    lastMessage = text;
    Message(kind == mkError ? QStringLiteral("error") : QStringLiteral("information"), text);
    Print((kind == mkError ? QStringLiteral("Error: ") : QStringLiteral("Information: ")) + text);
}

void TTerminalUi::ShowPlainMessage(const QString& text) {
    lastMessage = text;
    Message(QStringLiteral("plain"), text);
    Print(text);
}

bool TTerminalUi::ShowCaptionBox(const QString& text, const QString& caption, TBoxButtons buttons) {
    lastMessage = text;
    if (buttons == TBoxButtons::Ok) {
        Message(QStringLiteral("box"), text, caption);
        Print(caption + QStringLiteral(": ") + text);
        return true;
    }
    // Unlike the OK-only box, a question sends no message event; its text and answer go in the
    // question event.
    messages << text;
    const bool ok =
        Ask(caption + QStringLiteral(": ") + text, QStringLiteral("OK"), QStringLiteral("Cancel"));
    Emit({{"type", "question"}, {"caption", caption}, {"text", text}, {"answer", ok ? "OK" : "Cancel"}});
    return ok;
}

// The table goes to stdout, headed by the card's label when it has one; the progress is cleared
// first so the table does not start mid-line.
void TTerminalUi::ShowChipInfo(const ProductInfo& fileInfo, const ProductInfo& chipInfo) {
    Emit({{"type", "chip_info"}, {"file", FlashInfoJson(fileInfo)}, {"chip", FlashInfoJson(chipInfo)}});
    if (quiet)
        return;
    ClearProgress();
    if (!card.isEmpty())
        std::printf("%s:\n", qPrintable(card));
    std::printf("%s", qPrintable(FlashInfoTable(fileInfo, chipInfo)));
    std::fflush(stdout);
}

bool TTerminalUi::ConfirmYesNo(const QString& text) {
    const bool yes = Ask(text, QStringLiteral("Yes"), QStringLiteral("No"));
    Emit({{"type", "question"}, {"text", text}, {"answer", yes ? "Yes" : "No"}});
    return yes;
}

bool TTerminalUi::ShowInstructionDialog(const TInstruction& in) {
    QStringList lines;
    // Empty instruction lines are dropped, and the rest are indented under the caption.
    for (const QString& line : in.lines)
        if (!line.isEmpty())
            lines << line;
    const QString text = lines.join(QLatin1Char('\n'));
    if (!in.cancelVisible) {
        Message(QStringLiteral("instruction"), text, in.caption);
        Print(in.caption + QStringLiteral(":\n  ") + lines.join(QStringLiteral("\n  ")));
        return true;
    }
    messages << text;
    const bool ok =
        Ask(in.caption + QStringLiteral(":\n  ") + lines.join(QStringLiteral("\n  ")) + QLatin1Char('\n'),
            QStringLiteral("OK"), QStringLiteral("Cancel"));
    Emit({{"type", "question"}, {"caption", in.caption}, {"text", text}, {"answer", ok ? "OK" : "Cancel"}});
    return ok;
}

bool TTerminalUi::ShowSubSystemSelect(const SubSystemInfo& info, int& index) {
    const QStringList entries = SubSystemSelectEntries(info);
    const QString prompt = SubSystemSelectPrompt(info);
    QString question = prompt + QStringLiteral(" via the base card.");
    for (int i = 0; i < entries.size(); ++i)
        question += QStringLiteral("\n  %1) %2").arg(i + 1).arg(entries[i]);
    bool ok = false;
    index = 0;
    // --subsystem answers without asking; an entry number past the list's end cancels.
    if (subSystemEntry > 0) {
        ok = subSystemEntry <= entries.size();
        index = subSystemEntry - 1;
        Print(question + (ok ? QStringLiteral("\n[%1]").arg(subSystemEntry)
                             : QStringLiteral("\n[no entry %1: Cancel]").arg(subSystemEntry)));
    } else if (assumeYes || !isatty(STDIN_FILENO) || entries.size() == 1) {
        ok = Ask(question + QLatin1Char('\n'), QStringLiteral("OK"), QStringLiteral("Cancel"));
    } else {
        // Another card may already have answered the same list; only when none has is the question
        // put.
        std::optional<QString> answer = answers->Known(question);
        if (!answer) {
            ClearProgress();
            answer = answers->Ask(question,
                                  allCards + question + QStringLiteral("\nentry number (empty: Cancel): "));
        }
        // An empty or non-numeric answer fails toInt and cancels, and so does a number outside 1
        // to the count. Example: "2" of three entries gives index 1.
        const int entry = answer->toInt(&ok);
        ok = ok && entry >= 1 && entry <= entries.size();
        index = ok ? entry - 1 : 0;
    }
    Emit({{"type", "question"},
          {"caption", "Sub-System Selection"},
          {"text", prompt},
          {"entries", QJsonArray::fromStringList(entries)},
          {"answer", ok ? entries.value(index) : QStringLiteral("Cancel")}});
    return ok;
}

std::optional<TIdCodeChoice> TTerminalUi::ShowIdCodeSelection() {
    // No question is put: --recovery-id 2 picks Recovery 2, and any other value, 0 included, picks
    // Recovery 1.
    const TIdCodeChoice choice = recoveryId == 2 ? TIdCodeChoice::Recovery2 : TIdCodeChoice::Recovery1;
    const QString name = QStringLiteral("Recovery ID Code %1").arg(recoveryId == 2 ? 2 : 1);
    Emit({{"type", "question"}, {"caption", "ID Code Selection"}, {"answer", name}});
    Print(QStringLiteral("ID Code Selection: ") + name);
    return choice;
}

// Only someone at the terminal picks a port: a run without one (or with --yes) cannot see
// which card a port leads to, so it cancels and names --port instead.
std::optional<int32_t> TTerminalUi::ShowSelectPort(const QList<int32_t>& presentPorts) {
    QStringList entries;
    for (const int32_t n : presentPorts)
        entries << QStringLiteral("COM%1").arg(n);
    const QString text =
        QStringLiteral("The configured serial port is not valid. Please choose another port.");
    QString question = QStringLiteral("Select Port: ") + text;
    for (int i = 0; i < entries.size(); ++i)
        question += QStringLiteral("\n  %1) %2").arg(i + 1).arg(entries[i]);
    std::optional<int32_t> chosen;
    // With no port present, or nobody at the terminal, chosen stays empty and the answer given is
    // Cancel.
    if (entries.isEmpty()) {
        Print(question + QStringLiteral("\n[Cancel: no serial port present]"));
    } else if (assumeYes || !isatty(STDIN_FILENO)) {
        Print(question + QStringLiteral("\n[Cancel: name the port with --port]"));
    } else {
        ClearProgress();
        bool ok = false;
        const int entry =
            answers->Ask(question, question + QStringLiteral("\nentry number (empty: Cancel): ")).toInt(&ok);
        // An empty answer, text, or a number outside the list leaves chosen empty, which is
        // Cancel.
        if (ok && entry >= 1 && entry <= entries.size())
            chosen = presentPorts[entry - 1];
    }
    messages << text;
    Emit({{"type", "question"},
          {"caption", "Select Port"},
          {"text", text},
          {"entries", QJsonArray::fromStringList(entries)},
          {"answer", chosen ? QStringLiteral("COM%1").arg(*chosen) : QStringLiteral("Cancel")}});
    return chosen;
}

void TTerminalUi::ShowStatusText(const QString& text) {
    // A repeated status is dropped, so the events and the bar see each change once.
    if (text == lastStatus_)
        return;
    lastStatus_ = text;
    Emit({{"type", "status"}, {"text", text}});
    if (!progress_)
        return;
    // Only a fixed-frame card is sent the password. Its blocks hold 180 bytes, while the
    // maximum was counted in the packet protocol's 100: the count stays true, the maximum not.
    if (text == QLatin1String("Send Password"))
        progress_->CountOnly();
    progress_->Status(text);
}

void TTerminalUi::ShowProgress(int position, int maximum) {
    // ResetWindowAfterOperation sets these to -1, so the first report of the next operation always
    // passes.
    if (position == lastPosition_ && maximum == lastMaximum_)
        return;
    lastPosition_ = position;
    lastMaximum_ = maximum;
    Emit({{"type", "progress"}, {"position", position}, {"maximum", maximum}});
    if (progress_)
        progress_->Progress(position, maximum);
}

void TTerminalUi::ShowBootVersionLabel(const QString& text) {
    Print(text);
}

void TTerminalUi::ResetWindowAfterOperation() {
    if (progress_)
        progress_->Reset();
    lastStatus_.clear();
    lastPosition_ = lastMaximum_ = -1;
}

// A question every card asks alike is put once; the others are given the same answer.
bool TTerminalUi::Ask(const QString& question, const QString& yesWord, const QString& noWord) {
    // Order: an answer another card already got, then --yes, then No when stdin is no terminal,
    // and only last a question at the terminal; what is decided is remembered for the other cards.
    std::optional<QString> answer = answers->Known(question);
    if (!answer) {
        if (assumeYes) {
            PrintForAll(question + QStringLiteral(" [") + yesWord + QStringLiteral("]"));
            answer = yesWord;
        } else if (!isatty(STDIN_FILENO)) {
            PrintForAll(question + QStringLiteral(" [") + noWord +
                        QStringLiteral(": no terminal to answer]"));
            answer = noWord;
        } else {
            ClearProgress();
            answer = answers->Ask(question,
                                  allCards + question + QStringLiteral(" [%1/%2] ").arg(yesWord, noWord));
        }
        answers->Remember(question, *answer);
    }
    // Any case of the yes word, "y" or "yes" counts as yes; anything else, empty included, counts
    // as the no word. Example: "ok" to OK/Cancel is yes.
    const QString word = answer->toLower();
    return word == yesWord.toLower() || word == QStringLiteral("y") || word == QStringLiteral("yes");
}
