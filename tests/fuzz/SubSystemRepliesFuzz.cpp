// The sub-system engine against the simulated sub-system card in both of its protocols (the
// packet protocol and the fixed-frame protocol behind its password), with every reply passed
// through a line that the fuzzer controls (FuzzLine.h), and the checks of FuzzOperation.h after
// every run.
#include "tests/fuzz/FuzzOperation.h"

namespace {

const std::vector<TFuzzVariant>& Variants() {
    static const std::vector<TFuzzVariant> variants = [] {
        std::vector<TFuzzVariant> v;
        // From the shortest image a session takes (17 packet blocks, 10 fixed-frame ones) up.
        for (TCardKind card : {TCardKind::PacketSubSystem, TCardKind::FixedSubSystem})
            for (int last : {0x81000, 0x81001, 0x81234})
                v.push_back(MakeVariant(SubSystemExample(last), card));
        return v;
    }();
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
    const TFuzzVariant& variant = Variants()[data[0] % Variants().size()];
    // A sub-system card is only ever programmed or read.
    const OperationKind kind = (data[0] >> 3) & 1 ? okReadInfo : okProgram;
    TCardSetup setup(variant.card);
    setup.flash = variant.CardFlash(data[0] >> 4);
    setup.subSystem.dilSwitch = data[2] & 0x80 ? data[2] & 0x0F : 0;
    if (data[2] & 0x40)
        setup.subSystem.password = QByteArray("\x01\x02\x03\x04\x05", 5);
    TFuzzLine line(data + 3, size - 3);
    RunFuzzedOperation(setup, variant.hex, kind, data[1], line);
    return 0;
}
