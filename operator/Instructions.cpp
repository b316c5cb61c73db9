/*
 * Turns a board's PCB number and mode direction into an instruction number, looks that number up
 * in a text resource loaded once into a static hash, and splits the text at '%' into four display
 * lines; PrepareInstructions combines all three.
 */
#include "operator/Instructions.h"

#include <QFile>
#include <QHash>
#include <limits>

namespace {

// "number<TAB>text" lines, read once.
QHash<int, QString> LoadTexts() {
    // A resource that cannot be opened leaves the hash empty, so every lookup then gives a null
    // string.
    QHash<int, QString> texts;
    QFile file(QStringLiteral(":/instructions.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return texts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        bool ok = false;
        // With no tab, left(-1) returns the whole line; tab > 0 then rejects it, and also rejects
        // a line whose number is empty.
        const int number = line.left(tab).toInt(&ok);
        // A later line with the same number replaces an earlier one, and each text is cut to 250
        // characters.
        if (tab > 0 && ok)
            texts.insert(number, QString::fromUtf8(line.mid(tab + 1)).left(kInstructionMaxLength));
    }
    return texts;
}

} // namespace

// int64_t keeps the product from overflowing; pcbNo 12, leaving, on the base card gives 120 + 1 +
// 2 = 123.
int InstructionNumber(int32_t pcbNo, bool entering, bool baseCard) {
    // A PCB number read from a chip is outside input: one that cannot name an instruction
    // gives -1, which has no text.
    const int64_t number = int64_t{pcbNo} * 10 + (entering ? 0 : 1) + (baseCard ? 2 : 0);
    return number < 0 || number > std::numeric_limits<int>::max() ? -1 : static_cast<int>(number);
}

TInstruction PrepareInstructions(int32_t pcbNo, bool entering, bool baseCard) {
    static const char* const captions[] = {"Set Program Mode", "Set RUN Mode", "Enable Slave Programming",
                                           "Disable Slave Programming"};
    TInstruction in;
    in.number = InstructionNumber(pcbNo, entering, baseCard);
    // The caption index uses the same v as the number's last digit.
    in.caption = QString::fromLatin1(captions[(entering ? 0 : 1) + (baseCard ? 2 : 0)]);
    in.cancelVisible = entering;
    const QString text = InstructionText(in.number);
    in.found = !text.isNull();
    if (in.found)
        in.lines = SplitInstructionText(text);
    return in;
}

QString InstructionText(int number) {
    // Loaded on the first call only; value returns a null QString for an unknown number, which
    // PrepareInstructions reads as not found.
    static const QHash<int, QString> texts = LoadTexts();
    return texts.value(number);
}

// "A%B%C%D%E" gives "A", "B", "C", "D%E", and "A%%B" gives "A", "%B".
std::array<QString, kInstructionLines> SplitInstructionText(const QString& text) {
    std::array<QString, kInstructionLines> lines;
    QString rest = text;
    for (QString& line : lines) {
        const qsizetype cut = rest.indexOf(QLatin1Char('%'));
        // The last line takes whatever is left, so no part of a longer text is lost.
        if (cut > 0 && &line != &lines.back()) {
            line = rest.left(cut);
            rest = rest.mid(cut + 1);
        } else {
            line = rest;
            rest.clear();
        }
    }
    return lines;
}
