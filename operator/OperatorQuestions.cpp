#include "operator/OperatorQuestions.h"

#include "operator/Instructions.h"

namespace {

// A board without an instruction text gets a plain box instead. The box offers Cancel when
// entering a mode, and a Cancel there is honoured: nothing is sent to a card the operator
// did not put into boot mode.
bool ShowInstruction(TOperatorQuestions& ui, const TInstruction& in, const char* fallbackText,
                     const char* fallbackCaption) {
    if (in.found)
        return ui.ShowInstructionDialog(in);
    return ui.ShowCaptionBox(QString::fromLatin1(fallbackText), QString::fromLatin1(fallbackCaption),
                             in.cancelVisible ? TBoxButtons::OkCancel : TBoxButtons::Ok);
}

} // namespace

bool TOperatorQuestions::ShowDeviceModePrompt(int32_t pcbNo, bool entering) {
    const TInstruction in = PrepareInstructions(pcbNo, entering, false);
    if (entering)
        return ShowInstruction(*this, in, " Set the device to be programmed to BOOT MODE, then press reset",
                               "Set BOOT MODE");
    return ShowInstruction(*this, in, " Set the device to RUN MODE, then press reset", "Set RUN MODE");
}

bool TOperatorQuestions::ShowSlaveProgPrompt(int32_t pcbNo, bool entering) {
    const TInstruction in = PrepareInstructions(pcbNo, entering, true);
    if (entering)
        return ShowInstruction(*this, in, "Set the base card to ENABLE slave uC programming",
                               "Slave PROG Enable");
    return ShowInstruction(*this, in, "Set the base card to DISABLE slave uC programming",
                           "Slave PROG Disable");
}
