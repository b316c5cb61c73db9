// The boot-loader engine, directly and through the base card, against the simulated card with
// every reply passed through a line that the fuzzer controls (FuzzLine.h), and the checks of
// FuzzOperation.h after every run.
#include "tests/fuzz/FuzzOperation.h"

namespace {

TExampleSpec Firmware(int first, int pages, uint8_t programMode, bool verifyVariant, bool calibration) {
    TExampleSpec s = ControllerExample(pages, first);
    s.programMode = programMode;
    s.verifyVariant = verifyVariant;
    s.idCode = {1, 2, 3, 4, 5, 6, 7};
    if (calibration) {
        // Calibration adds a skip area from first + 0x80 to first + 0x9F, which is 32 bytes,
        // matching calibLength.
        s.skipAreas = {{first + 0x80, first + 0x9F}};
        s.calibLength = 32;
    }
    return s;
}

std::vector<TFuzzVariant> MakeVariants() {
    std::vector<TFuzzVariant> variants;
    for (const TExampleSpec& f :
         {Firmware(0xC0000, 2, 0, false, false), Firmware(0xC0000, 2, 0, true, false),
          Firmware(0x0C000, 2, 0, true, false), Firmware(0xC0000, 2, 0, false, true),
          Firmware(0xC0000, 2, 1, true, false), Firmware(0xC0000, 2, 2, false, false)})
        variants.push_back(MakeVariant(f, f.programMode != 0 ? TCardKind::BaseCard : TCardKind::Chip));
    return variants;
}

const std::vector<TFuzzVariant>& Variants() {
    static const std::vector<TFuzzVariant> variants = MakeVariants();
    return variants;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // One application object serves every run; building the variants here keeps that cost out of
    // the first input.
    static QCoreApplication app(*argc, *argv);
    Variants();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    // data[0] picks the variant (mod 6), the operation kind ((byte >> 3) mod 3) and the card's
    // flash (byte >> 5); for 0x2B that is variant 1, kind 2 and flash choice 1, the foreign build.
    const TFuzzVariant& variant = Variants()[data[0] % Variants().size()];
    const auto kind = static_cast<OperationKind>((data[0] >> 3) % 3);
    const uint8_t choices = data[1];
    const uint8_t baseCard = data[2];
    TFuzzLine line(data + 3, size - 3);

    TCardSetup setup(variant.card);
    setup.flash = variant.CardFlash(data[0] >> 5);
    // data[2] is split into reply (byte mod 3), firstNumber (bits 2 and 3), count ((byte >> 4) mod
    // 3) and flags (top two bits); bit 7 of choices is kept for the commissioned state, the rest
    // for the operator's answers.
    setup.baseCard.reply = static_cast<TBaseCardSettings::Reply>(baseCard % 3);
    setup.baseCard.firstNumber = (baseCard >> 2) % 4;
    setup.baseCard.count = (baseCard >> 4) % 3;
    setup.baseCard.flags = baseCard >> 6;
    setup.baseCard.commissioned = (choices & 0x80) == 0;
    RunFuzzedOperation(setup, variant.hex, kind, choices, line);
    return 0;
}
