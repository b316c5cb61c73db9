/*
 * Turns the base card's report into the dialog's text and entries, and maps the chosen entry back:
 * entry 0 is sub-system firstNumber.
 */
#include "subsystem/SubSystemSelect.h"

QString SubSystemSelectPrompt(const SubSystemInfo& info) {
    return info.count == 1 ? QStringLiteral("Confirm that you want to FLASH program this sub-system")
                           : QStringLiteral("Select the required sub-system to FLASH program");
}

QStringList SubSystemSelectEntries(const SubSystemInfo& info) {
    // A count of 0 also gives the single entry holding the name.
    if (info.count <= 1)
        return {info.name};
    QStringList entries;
    for (int i = 1; i <= info.count; ++i)
        entries << info.name + QLatin1Char(' ') + QString::number(i);
    return entries;
}

uint8_t SelectedSubSystem(int index, uint8_t firstNumber) {
    // The sum wraps in uint8_t.
    return static_cast<uint8_t>(index + firstNumber);
}
