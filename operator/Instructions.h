// The operator instructions: texts numbered pcbNo * 10 + v (v 0 boot mode, 1 run mode,
// 2 enable and 3 disable slave programming on the base card), each up to four lines joined
// by '%'. The window shows them with a board picture; any other front end can print them.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

constexpr int kInstructionLines = 4;
constexpr int kInstructionMaxLength = 250;

// One instruction ready to be shown.
struct TInstruction {
    int number = 0;             // pcbNo * 10 + v; the window's picture is "IMAGE_" + number
    QString caption;            // "Set Program Mode", "Set RUN Mode", ...
    bool cancelVisible = false; // only an instruction that enters a mode can be refused
    bool found = false;         // false: no text for this board, all lines empty
    std::array<QString, kInstructionLines> lines;
};

int InstructionNumber(int32_t pcbNo, bool entering, bool baseCard);
TInstruction PrepareInstructions(int32_t pcbNo, bool entering, bool baseCard);
// The text of instruction number, at most 250 characters; a null string when there is none.
QString InstructionText(int number);
// Up to four lines; a fifth part stays attached to the fourth, and a '%' in first place is text.
std::array<QString, kInstructionLines> SplitInstructionText(const QString& text);
