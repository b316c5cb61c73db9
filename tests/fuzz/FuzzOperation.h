// One operation of the engine against an in-process card through a fuzzed line, and what must
// hold after it whatever came back: it ended within its time-outs with the port closed, a
// failure was told to the operator, the card was erased (or a sub-system card flashed) only
// by a program operation and after it had been judged compatible where it can be, a completed card holds exactly the file's program, and
// nothing is sent or shown once the operation has ended.
#pragma once

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzLine.h"
#include "tests/support/ClockSkip.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <string>

// A file, and the flash of a card in for service: the same product in an older build, another
// product, or blank.
struct TFuzzVariant {
    TCardKind card = TCardKind::Chip;
    std::string hex;
    TSimFlash older;
    TSimFlash foreign;

    TSimFlash CardFlash(uint8_t which) const {
        return which % 3 == 0 ? older : which % 3 == 1 ? foreign : BlankFlash();
    }
};

inline TFuzzVariant MakeVariant(TExampleSpec example, TCardKind card) {
    TFuzzVariant v;
    v.card = card;
    v.hex = WriteIntelHex(BuildExampleImage(example)).toStdString();
    example.seed += 100;
    v.older = BuildExampleImage(example).bytes;
    example.pcbNo += 1;
    v.foreign = BuildExampleImage(example).bytes;
    return v;
}

// choices: the operator's answers, one bit each.
inline void RunFuzzedOperation(const TCardSetup& setup, const std::string& hex, OperationKind kind,
                               uint8_t choices, TFuzzLine& line) {
    TInProcessOperation op(setup, hex);
    op.card.line = [&line](const QString&, const QByteArray& reply) { return line.Deliver(reply); };
    op.file.pageVerify = (choices & 1) == 0;
    op.ui.confirmAnswers = {true};
    op.ui.answers = {(choices & 2) == 0, (choices & 4) == 0};
    op.ui.instructionAnswers = {(choices & 8) == 0, (choices & 16) == 0};
    op.ui.subSystemOk = (choices & 32) == 0;
    op.ui.minimised = (choices & 64) != 0;
    bool erased = false;
    QObject::connect(&op.boot, &TBootLoader::StepEntered, [&](int step) {
        if (step != stEraseChip)
            return;
        erased = true;
        FUZZ_CHECK(kind != okReadInfo && op.boot.State().compatResult != crAbort);
    });

    const std::optional<TOperationOutcome> outcome = op.Run(kind, std::chrono::seconds(300));
    FUZZ_CHECK(outcome.has_value());
    FUZZ_CHECK(!op.card.open && !op.boot.Running());
    if (*outcome == TOperationOutcome::Failed || *outcome == TOperationOutcome::LinkError)
        FUZZ_CHECK(!op.ui.shown.empty());
    const bool flashed = op.card.Replies().contains(QStringLiteral("flash"));
    if (!erased && !flashed)
        FUZZ_CHECK(op.card.Flash() == setup.flash);
    // A fixed-frame card tells nothing about its product, so only a packet card is judged.
    if (flashed)
        FUZZ_CHECK(kind != okReadInfo &&
                   (setup.kind != TCardKind::PacketSubSystem || op.boot.State().compatResult != crAbort));
    if (*outcome == TOperationOutcome::Completed && kind == okProgram)
        FUZZ_CHECK(op.card.Flash() == op.file.image.bytes);
    if (*outcome == TOperationOutcome::Completed && kind == okErase)
        FUZZ_CHECK(
            std::all_of(op.card.Flash().begin(), op.card.Flash().end(), [](uint8_t b) { return b == 0xFF; }));

    const qsizetype sent = op.card.sent.size();
    const size_t shown = op.ui.shown.size();
    for (int turn = 0; turn < 400; ++turn) {
        op.card.Pump();
        QCoreApplication::processEvents();
        SkipMonotonicTime(std::chrono::milliseconds(100));
    }
    FUZZ_CHECK(op.card.sent.size() == sent && op.ui.shown.size() == shown);
}
