// The boot-loader engine, directly and through the base card, and the sub-system engine in
// both protocols, against the simulated cards in-process, with every kind of reply cut,
// padded or spoilt on the line. A reply split at any position, delivered a byte at a time or
// followed by surplus bytes must still program the card; a spoilt one must end the operation
// with a message, the port closed and, before the erase, the card untouched.
#include "tests/unit/bootloader/Routes.h"

#include <gtest/gtest.h>
#include <map>

namespace {

struct TResult {
    std::optional<TOperationOutcome> outcome;
    bool portOpen = true;
    TSimFlash flash;
    QStringList texts;
};

// Programs the card through a line that spoils the nth reply of kind (counting from 1).
TResult RunSpoilt(const TRoute& route, const TFixture& f, const QString& kind, int nth,
                  const std::function<TLineDelivery(const QByteArray&)>& spoil) {
    TCardSetup setup(route.card);
    setup.flash = f.older;
    TInProcessOperation op(setup, f.hex);
    std::map<QString, int> seen;
    op.card.line = [&](const QString& k, const QByteArray& reply) {
        return k == kind && ++seen[k] == nth ? spoil(reply) : TLineDelivery{{reply}};
    };
    TResult r;
    r.outcome = op.Run(okProgram);
    r.portOpen = op.card.open;
    r.flash = op.card.Flash();
    r.texts = op.ui.Texts();
    return r;
}

void ExpectProgrammed(const TResult& r, const TFixture& f) {
    EXPECT_EQ(r.outcome, TOperationOutcome::Completed) << qPrintable(r.texts.join(" | "));
    EXPECT_EQ(r.flash, f.image);
    EXPECT_FALSE(r.portOpen);
}

TEST(ReplyLine, EveryReplySplitAtEveryPositionStillPrograms) {
    for (const TRoute& route : kRoutes) {
        const TFixture f = Fixture(route);
        for (const auto& [kind, length] : ReplyKinds(route, f)) {
            for (int at = 1; at < length; ++at) {
                SCOPED_TRACE(testing::Message()
                             << route.name << ": " << qPrintable(kind) << " split at " << at);
                ExpectProgrammed(RunSpoilt(route, f, kind, 1,
                                           [at](const QByteArray& r) {
                                               return TLineDelivery{{r.left(at), r.mid(at)}};
                                           }),
                                 f);
            }
        }
    }
}

TEST(ReplyLine, ByteByByteAndSurplusStillProgram) {
    const std::vector<std::pair<const char*, std::function<TLineDelivery(const QByteArray&)>>> lines = {
        {"a byte at a time",
         [](const QByteArray& r) {
             TLineDelivery d;
             for (char b : r)
                 d.pieces.emplace_back(1, b);
             return d;
         }},
        {"surplus in the same event",
         [](const QByteArray& r) { return TLineDelivery{{r + QByteArray("\x00\x55", 2)}}; }},
        {"surplus in an event of its own",
         [](const QByteArray& r) {
             return TLineDelivery{{r, QByteArray(3, '\x00')}};
         }},
    };
    for (const TRoute& route : kRoutes) {
        const TFixture f = Fixture(route);
        for (const auto& [kind, length] : ReplyKinds(route, f))
            for (const auto& [name, spoil] : lines) {
                SCOPED_TRACE(testing::Message() << route.name << ": " << qPrintable(kind) << ", " << name);
                const TResult r = RunSpoilt(route, f, kind, 1, spoil);
                // The prepare request follows the base card's list at once, with no pause that
                // would drop late bytes: surplus arriving after it is written is its answer.
                if (kind == QLatin1String("interrogate") &&
                    QLatin1String(name) == "surplus in an event of its own") {
                    EXPECT_EQ(r.outcome, TOperationOutcome::Failed);
                    EXPECT_EQ(r.texts,
                              QStringList{"Operation failed performing \" Initialising via basecard\""});
                    EXPECT_EQ(r.flash, f.older);
                    continue;
                }
                ExpectProgrammed(r, f);
            }
    }
}

// Spoilt replies end the operation with a message and the port closed; when the reply came
// before the erase, the card keeps its program.
TEST(ReplyLine, SpoiltRepliesEndWithAMessage) {
    const std::vector<std::pair<const char*, std::function<TLineDelivery(const QByteArray&)>>> lines = {
        {"lost", [](const QByteArray&) { return TLineDelivery{}; }},
        {"half of it", [](const QByteArray& r) { return TLineDelivery{{r.left(r.size() / 2)}}; }},
        {"a stray byte first",
         [](const QByteArray& r) { return TLineDelivery{{QByteArray(1, '\x3C') + r}}; }},
        {"first byte inverted",
         [](const QByteArray& r) {
             QByteArray c = r;
             c[0] = static_cast<char>(~c[0]);
             return TLineDelivery{{c}};
         }},
        {"cable pulled",
         [](const QByteArray&) {
             return TLineDelivery{{}, true};
         }},
    };
    for (const TRoute& route : kRoutes) {
        const TFixture f = Fixture(route);
        for (const auto& [kind, length] : ReplyKinds(route, f))
            for (const auto& [name, spoil] : lines) {
                SCOPED_TRACE(testing::Message() << route.name << ": " << qPrintable(kind) << ", " << name);
                const TResult r = RunSpoilt(route, f, kind, 1, spoil);
                ASSERT_TRUE(r.outcome.has_value()) << "no end";
                EXPECT_FALSE(r.portOpen);
                if (*r.outcome == TOperationOutcome::Completed) {
                    // Only what the protocol does not look at may pass (a framed reply behind a
                    // stray byte, a status byte that is not tested).
                    EXPECT_EQ(r.flash, f.image);
                    continue;
                }
                EXPECT_FALSE(r.texts.isEmpty());
                EXPECT_TRUE(r.texts.filter("Programming Complete").isEmpty());
                // The first reply of every kind comes before the erase, but the check data;
                // a sub-system card has rewritten its program before it answers the flash.
                if (kind != QLatin1String("check") && kind != QLatin1String("flash")) {
                    EXPECT_EQ(r.flash, f.older);
                }
            }
    }
}

} // namespace
