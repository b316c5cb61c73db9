// The routes to a card that the engine tests run each case over, the firmware for each, and
// the card in for service: an older build of the same product, so a missed write shows.
#pragma once

#include "tests/support/InProcessCard.h"
#include "tests/support/QtPrint.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

#include <gtest/gtest.h>
#include <map>

struct TRoute {
    const char* name;
    TCardKind card;
    uint8_t programMode;
    bool verifyVariant; // check data instead of reading each page back
};

inline const TRoute kRoutes[] = {
    {"direct, pages read back", TCardKind::Chip, 0, false},
    {"direct, check data", TCardKind::Chip, 0, true},
    {"through the base card", TCardKind::BaseCard, 2, true},
    {"sub-system, packet protocol", TCardKind::PacketSubSystem, 0, false},
    {"sub-system, fixed-frame protocol", TCardKind::FixedSubSystem, 0, false},
};

inline bool SubSystem(const TRoute& route) {
    return route.card == TCardKind::PacketSubSystem || route.card == TCardKind::FixedSubSystem;
}

inline TExampleSpec Firmware(const TRoute& route) {
    if (SubSystem(route))
        return SubSystemExample(0x81001); // the shortest image a session takes, and one byte more
    TExampleSpec s = ControllerExample(2);
    s.programMode = route.programMode;
    s.verifyVariant = route.verifyVariant;
    return s;
}

struct TFixture {
    std::string hex;
    TSimFlash older; // the card's flash at the start: an older build of the same product
    std::vector<uint8_t> image;
};

inline TFixture Fixture(const TRoute& route) {
    TExampleSpec firmware = Firmware(route);
    TFixture f;
    const ProgramImage image = BuildExampleImage(firmware);
    f.hex = WriteIntelHex(image).toStdString();
    f.image = image.bytes;
    f.older = OlderBuildOf(firmware);
    return f;
}

// The kinds of reply a clean run gives, with the length of the first of each.
inline std::map<QString, int> ReplyKinds(const TRoute& route, const TFixture& f) {
    std::map<QString, int> kinds;
    TCardSetup setup(route.card);
    setup.flash = f.older;
    TInProcessOperation op(setup, f.hex);
    op.card.line = [&](const QString& k, const QByteArray& reply) {
        kinds.emplace(k, static_cast<int>(reply.size()));
        return TLineDelivery{{reply}};
    };
    EXPECT_EQ(op.Run(okProgram), TOperationOutcome::Completed);
    EXPECT_EQ(op.card.Flash(), f.image);
    return kinds;
}
