// The boot-mode, run-mode and slave-programming prompts: the instruction dialog for a board
// with a text, the plain box for one without, and whose answer counts.
#include <gtest/gtest.h>

#include "tests/support/ScriptedOperatorUi.h"

namespace {

// Each case uses a fresh scripted UI, and both the instruction dialog and the fallback box get the
// same answer, so the cases differ only in which of the two was shown and in the value returned.
TEST(InstructionPrompt, DialogOrFallbackBox) {
    struct Case {
        const char* name;
        bool slave;
        int32_t pcbNo;
        bool entering;
        bool answer;
        bool result;
        QString event;   // instruction dialog shown
        QString caption; // else the fallback box
    };
    // Each expected event is the PCB number followed by a digit: 0 for boot mode, 1 for run mode,
    // 2 for slave enable, so 1022 in boot mode gives instruction:10220.
    const Case cases[] = {
        {"boot mode with a text", false, 1022, true, false, false, "instruction:10220", {}},
        {"run mode with a text", false, 1022, false, false, true, "instruction:10221", {}},
        {"slave enable with a text", true, 1052, true, true, true, "instruction:10522", {}},
        {"boot mode without a text: Cancel counts", false, 7, true, false, false, {}, "Set BOOT MODE"},
        {"run mode without a text", false, 7, false, false, true, {}, "Set RUN MODE"},
        {"slave disable without a text", true, 7, false, false, true, {}, "Slave PROG Disable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedOperatorUi ui;
        ui.instructionAnswers = {c.answer};
        ui.answers = {c.answer};
        // Among these cases only the boot-mode prompt returns a false answer as false; run mode
        // and slave disable return true even when answered false.
        const bool result = c.slave ? ui.ShowSlaveProgPrompt(c.pcbNo, c.entering)
                                    : ui.ShowDeviceModePrompt(c.pcbNo, c.entering);
        EXPECT_EQ(result, c.result);
        if (!c.event.isEmpty()) {
            EXPECT_EQ(ui.events, QStringList{c.event});
            EXPECT_TRUE(ui.shown.empty());
        } else {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].caption, c.caption);
        }
    }
    // Run without scripted answers, only to check the exact text of the boot-mode fallback box,
    // including its leading space.
    TScriptedOperatorUi ui;
    ui.ShowDeviceModePrompt(7, true);
    EXPECT_EQ(ui.shown[0].text, " Set the device to be programmed to BOOT MODE, then press reset");
}

} // namespace
