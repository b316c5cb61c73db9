// The boot-loader engine, directly and through the base card, against the simulated card with
// every reply passed through a line that the fuzzer controls (FuzzLine.h). Whatever comes
// back, the operation must end within its time-outs with the port closed, tell the operator
// about a failure, erase nothing unless the chip was judged compatible, send nothing once it
// has ended, and leave a "completed" card holding exactly the file's program.
#include "tests/fuzz/FuzzLine.h"
#include "tests/support/ClockSkip.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

struct TVariant {
    std::string hex;
    TSimFlash older;   // the same product, an older build: compatible
    TSimFlash foreign; // another product
    bool viaBaseCard = false;
};

TExampleSpec Firmware(int first, int pages, uint8_t programMode, bool verifyVariant, bool calibration) {
    TExampleSpec s;
    s.fileName = QStringLiteral("firmware.hex");
    s.firstAddress = first;
    s.lastAddress = first + pages * kPageSize - 1;
    s.productCode = 11;
    s.pcbNo = 1022;
    s.programMode = programMode;
    s.verifyVariant = verifyVariant;
    s.idCode = {1, 2, 3, 4, 5, 6, 7};
    if (calibration) {
        s.skipAreas = {{first + 0x80, first + 0x9F}};
        s.calibLength = 32;
    }
    return s;
}

std::vector<TVariant> MakeVariants() {
    const std::vector<TExampleSpec> firmwares = {
        Firmware(0xC0000, 2, 0, false, false), Firmware(0xC0000, 2, 0, true, false),
        Firmware(0x0C000, 2, 0, true, false),  Firmware(0xC0000, 2, 0, false, true),
        Firmware(0xC0000, 2, 1, true, false),  Firmware(0xC0000, 2, 2, false, false),
    };
    std::vector<TVariant> variants;
    for (TExampleSpec s : firmwares) {
        TVariant v;
        v.hex = WriteIntelHex(BuildExampleImage(s)).toStdString();
        v.viaBaseCard = s.programMode != 0;
        s.seed += 100;
        v.older = BuildExampleImage(s).bytes;
        s.pcbNo += 1;
        v.foreign = BuildExampleImage(s).bytes;
        variants.push_back(std::move(v));
    }
    return variants;
}

const std::vector<TVariant>& Variants() {
    static const std::vector<TVariant> variants = MakeVariants();
    return variants;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    Variants();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const TVariant& variant = Variants()[data[0] % Variants().size()];
    const auto kind = static_cast<OperationKind>((data[0] >> 3) % 3);
    const uint8_t chipState = (data[0] >> 5) % 3;
    const uint8_t choices = data[1];
    const uint8_t baseCard = data[2];
    TFuzzLine line(data + 3, size - 3);

    TCardSetup setup(variant.viaBaseCard ? TCardKind::BaseCard : TCardKind::Chip);
    setup.flash = chipState == 0 ? variant.older : chipState == 1 ? variant.foreign : BlankFlash();
    setup.baseCard.reply = static_cast<TBaseCardSettings::Reply>(baseCard % 3);
    setup.baseCard.firstNumber = (baseCard >> 2) % 4;
    setup.baseCard.count = (baseCard >> 4) % 3;
    setup.baseCard.flags = baseCard >> 6;
    setup.baseCard.commissioned = (choices & 0x80) == 0;
    const TSimFlash before = setup.flash;

    TInProcessOperation op(setup, variant.hex);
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
        Check(kind != okReadInfo && op.boot.State().compatResult != crAbort);
    });

    const std::optional<TOperationOutcome> outcome = op.Run(kind, std::chrono::seconds(300));
    Check(outcome.has_value());
    Check(!op.card.open && !op.boot.Running());
    if (*outcome == TOperationOutcome::Failed || *outcome == TOperationOutcome::LinkError)
        Check(!op.ui.shown.empty());
    if (!erased)
        Check(op.card.Flash() == before);
    if (*outcome == TOperationOutcome::Completed && kind == okProgram)
        Check(op.card.Flash() == op.file.image.bytes);
    if (*outcome == TOperationOutcome::Completed && kind == okErase)
        Check(
            std::all_of(op.card.Flash().begin(), op.card.Flash().end(), [](uint8_t b) { return b == 0xFF; }));

    // Nothing is sent and nothing is shown once the operation has ended.
    const qsizetype sent = op.card.sent.size();
    const size_t shown = op.ui.shown.size();
    for (int turn = 0; turn < 400; ++turn) {
        op.card.Pump();
        QCoreApplication::processEvents();
        SkipMonotonicTime(std::chrono::milliseconds(100));
    }
    Check(op.card.sent.size() == sent && op.ui.shown.size() == shown);
    return 0;
}
