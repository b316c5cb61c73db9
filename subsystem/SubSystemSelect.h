// What the base card reports about its sub-systems, and how the operator's choice among them
// becomes the number sent back to it. The selection dialogs (window and terminal) show these
// texts and entries and hand back the index of the entry chosen.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

struct SubSystemInfo {
    bool found = false;
    uint8_t firstNumber = 0;
    uint8_t count = 0;
    uint8_t selected = 0;
    int32_t pcbNo = 0;
    uint8_t flags = 0;
    bool flagBit0 = false;
    bool flagBit1 = false;
    QString name; // at most 20 characters
};

// The dialog's question: a confirmation for one sub-system, a choice for several.
QString SubSystemSelectPrompt(const SubSystemInfo& info);
// One entry for a single sub-system (its name), else "name i" for i = 1 .. count.
QStringList SubSystemSelectEntries(const SubSystemInfo& info);
// The number of the sub-system behind entry index (from 0).
uint8_t SelectedSubSystem(int index, uint8_t firstNumber);
