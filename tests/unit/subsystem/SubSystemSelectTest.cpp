// The sub-system choice: the question, the entries, and the number sent for the entry chosen.
#include <gtest/gtest.h>

#include "subsystem/SubSystemSelect.h"

namespace {

// Three cases cover one entry (a yes/no confirmation named just "ABC"), three entries numbered
// from 1 whatever the first number, and a first number of 255.
TEST(SubSystemSelect, EntriesPromptAndNumber) {
    struct Case {
        uint8_t firstNumber;
        uint8_t count;
        QStringList entries;
        const char* prompt;
        int index;
        uint8_t selected;
    };
    // The last case expects 255 + 1 to wrap to 0 in the uint8_t result.
    const Case cases[] = {
        {1, 1, {"ABC"}, "Confirm that you want to FLASH program this sub-system", 0, 1},
        {4, 3, {"ABC 1", "ABC 2", "ABC 3"}, "Select the required sub-system to FLASH program", 1, 5},
        {255, 2, {"ABC 1", "ABC 2"}, "Select the required sub-system to FLASH program", 1, 0},
    };
    for (const Case& c : cases) {
        SubSystemInfo info;
        info.firstNumber = c.firstNumber;
        info.count = c.count;
        info.name = QStringLiteral("ABC");
        EXPECT_EQ(SubSystemSelectEntries(info), c.entries);
        EXPECT_EQ(SubSystemSelectPrompt(info), c.prompt);
        // The number sent is firstNumber plus the chosen index, for example 4 + 1 = 5.
        EXPECT_EQ(SelectedSubSystem(c.index, c.firstNumber), c.selected);
    }
}

} // namespace
