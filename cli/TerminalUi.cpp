#include "cli/TerminalUi.h"

#include <cstdio>
#include <unistd.h>

#include <QTextStream>

void TTerminalUi::Print(const QString& line) {
    if (!quiet)
        std::fprintf(stderr, "%s\n", qPrintable(line));
}

void TTerminalUi::ShowMessageForm(TMessageKind kind, const QString& text) {
    messages << text;
    Print((kind == mkError ? QStringLiteral("Error: ") : QStringLiteral("Information: ")) + text);
}

void TTerminalUi::ShowPlainMessage(const QString& text) {
    messages << text;
    Print(text);
}

bool TTerminalUi::ShowCaptionBox(const QString& text, const QString& caption, TBoxButtons buttons) {
    messages << text;
    if (buttons == TBoxButtons::Ok) {
        Print(caption + QStringLiteral(": ") + text);
        return true;
    }
    return Ask(caption + QStringLiteral(": ") + text, QStringLiteral("OK"), QStringLiteral("Cancel"));
}

void TTerminalUi::ShowChipInfo(const ProductInfo&, const ProductInfo&) {}

bool TTerminalUi::Ask(const QString& question, const QString& yesWord, const QString& noWord) {
    if (assumeYes) {
        Print(question + QStringLiteral(" [") + yesWord + QStringLiteral("]"));
        return true;
    }
    if (!isatty(STDIN_FILENO)) {
        Print(question + QStringLiteral(" [") + noWord + QStringLiteral(": no terminal to answer]"));
        return false;
    }
    std::fprintf(stderr, "%s [%s/%s] ", qPrintable(question), qPrintable(yesWord), qPrintable(noWord));
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == yesWord.toLower() || answer == QStringLiteral("y") || answer == QStringLiteral("yes");
}
