// The sub-system choice: the dialog's question, its entries and the number sent back.
#include "subsystem/SubSystemSelect.h"

#include <gtest/gtest.h>

namespace {

TEST(SubSystemSelect, QuestionEntriesAndNumber) {
    struct Case {
        uint8_t firstNumber;
        uint8_t count;
        const char* name;
        const char* prompt;
        QStringList entries;
        int chosen;
        uint8_t number;
    } cases[] = {
        {7, 1, "ABC", "Confirm that you want to FLASH program this sub-system", {"ABC"}, 0, 7},
        {4, 3, "XYZ", "Select the required sub-system to FLASH program", {"XYZ 1", "XYZ 2", "XYZ 3"}, 1, 5},
        {255, 2, "Q", "Select the required sub-system to FLASH program", {"Q 1", "Q 2"}, 1, 0},
        {3, 0, "NONE", "Select the required sub-system to FLASH program", {"NONE"}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubSystemInfo info;
        info.firstNumber = c.firstNumber;
        info.count = c.count;
        info.name = QString::fromLatin1(c.name);
        EXPECT_EQ(SubSystemSelectPrompt(info), QString::fromLatin1(c.prompt));
        EXPECT_EQ(SubSystemSelectEntries(info), c.entries);
        EXPECT_EQ(SelectedSubSystem(c.chosen, c.firstNumber), c.number);
    }
}

} // namespace
