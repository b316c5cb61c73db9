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

// Where a reply is split: everywhere in a framed reply, whose parser's state depends on the
// position; a raw page is only counted, so its ends and middle stand for the rest.
std::vector<int> SplitPositions(const TRoute& route, const QString& kind, int length) {
    const bool framed = SubSystem(route) || kind == QLatin1String("interrogate");
    if (!framed && length == kPageSize)
        return {1, 2, kPageSize / 2, kPageSize - 2, kPageSize - 1};
    std::vector<int> all;
    for (int at = 1; at < length; ++at)
        all.push_back(at);
    return all;
}

TEST(ReplyLine, EveryReplySplitAtEveryPositionStillPrograms) {
    for (const TRoute& route : kRoutes) {
        const TFixture f = Fixture(route);
        for (const auto& [kind, length] : ReplyKinds(route, f)) {
            for (const int at : SplitPositions(route, kind, length)) {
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

// The spoilt replies that may still complete: the boot version is any eight bytes, the ID
// check's status is judged on its second byte only, bytes before a packet's start marker are
// skipped, a check value that does not match is asked for again, and so is the fixed-frame
// detection that went unanswered.
bool MayComplete(const TRoute& route, const QString& kind, const QString& spoil) {
    const bool stray = spoil == QLatin1String("a stray byte first");
    const bool inverted = spoil == QLatin1String("first byte inverted");
    const bool unanswered = spoil == QLatin1String("lost") || spoil == QLatin1String("half of it");
    if (kind == QLatin1String("version") && !SubSystem(route))
        return stray || inverted;
    if (kind == QLatin1String("status"))
        return inverted;
    if (kind == QLatin1String("check"))
        return stray || inverted;
    if (kind == QLatin1String("detect") && route.card == TCardKind::FixedSubSystem)
        return unanswered;
    if (kind == QLatin1String("interrogate") || route.card == TCardKind::PacketSubSystem)
        return stray;
    return false;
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
                if (MayComplete(route, kind, QLatin1String(name))) {
                    EXPECT_EQ(r.outcome, TOperationOutcome::Completed) << qPrintable(r.texts.join(" | "));
                    EXPECT_EQ(r.flash, f.image);
                    continue;
                }
                EXPECT_NE(r.outcome, TOperationOutcome::Completed);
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

// A card that falls silent from the nth reply of a kind on (with half set, that reply
// comes half and then nothing): "No response", the port closed, and the card as far as it got.
TEST(ReplyLine, SilenceEndsWithNoResponse) {
    enum TAfter { kKept, kPartly, kProgrammed };
    struct TRow {
        const TRoute* route;
        const char* kind;
        int nth;
        TAfter card;
        bool half = false;
    };
    const TRoute& readBack = kRoutes[0];
    const TRoute& checkData = kRoutes[1];
    const TRoute& baseCard = kRoutes[2];
    const TRoute& packet = kRoutes[3];
    const TRoute& fixed = kRoutes[4];
    const TRow rows[] = {
        {&checkData, "sync", 1, kKept},        {&checkData, "baud", 1, kKept},
        {&checkData, "version", 1, kKept},     {&checkData, "status", 1, kKept}, // the ID check's status
        {&checkData, "read", 1, kKept},                                          // the product page
        {&checkData, "status", 2, kPartly},                                      // after the erase
        {&checkData, "status", 4, kPartly}, // the second page's program status
        {&checkData, "check", 1, kPartly},     {&checkData, "check", 2, kPartly},
        {&readBack, "read", 3, kPartly},       // the second page read back
        {&readBack, "read", 2, kPartly, true}, // half a page, then nothing
        {&baseCard, "interrogate", 1, kKept},  {&baseCard, "prepare", 1, kKept},
        {&baseCard, "boot", 1, kKept},         {&baseCard, "version", 1, kKept},
        {&baseCard, "status", 1, kKept},       {&baseCard, "read", 1, kKept},
        {&baseCard, "check", 1, kPartly},      {&packet, "detect", 1, kKept},
        {&packet, "block", 3, kKept}, // the card keeps the blocks aside until it is told to flash
        {&packet, "flash", 1, kProgrammed},    {&fixed, "detect", 1, kKept},
        {&fixed, "password", 1, kKept},        {&fixed, "block", 3, kKept},
        {&fixed, "flash", 1, kProgrammed},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.route->name << ": " << row.kind << " " << row.nth << (row.half ? ", half" : ""));
        const TFixture f = Fixture(*row.route);
        TCardSetup setup(row.route->card);
        setup.flash = f.older;
        TInProcessOperation op(setup, f.hex);
        int seen = 0;
        bool silent = false;
        op.card.line = [&](const QString& k, const QByteArray& reply) {
            if (!silent && k == QLatin1String(row.kind) && ++seen == row.nth) {
                silent = true;
                if (row.half)
                    return TLineDelivery{{reply.left(reply.size() / 2)}};
            }
            return silent ? TLineDelivery{} : TLineDelivery{{reply}};
        };
        EXPECT_EQ(op.Run(okProgram), TOperationOutcome::LinkError);
        EXPECT_EQ(op.ui.Texts(), QStringList{"No response"});
        EXPECT_TRUE(op.ui.Events("status:").contains("status:FAILED"));
        EXPECT_FALSE(op.card.open);
        switch (row.card) {
        case kKept:
            EXPECT_TRUE(op.card.Flash() == f.older) << "the card was changed";
            break;
        case kPartly:
            EXPECT_TRUE(op.card.Flash() != f.older && op.card.Flash() != f.image);
            break;
        case kProgrammed:
            EXPECT_TRUE(op.card.Flash() == f.image);
            break;
        }
    }
}

// A stray 0xFF before the base card's list of sub-systems comes before its start marker, so
// the list is held: nothing is answered until the collected bytes pass 100 and are dropped,
// and only a list that comes after that is taken.
TEST(ReplyLine, AStrayEndMarkerBeforeTheSubSystemListHoldsIt) {
    const TRoute& route = kRoutes[2];
    const TFixture f = Fixture(route);
    for (const bool released : {false, true}) {
        SCOPED_TRACE(released ? "released" : "held");
        TCardSetup setup(route.card);
        setup.flash = f.older;
        TInProcessOperation op(setup, f.hex);
        qsizetype interrogation = 0;
        op.card.line = [&](const QString& k, const QByteArray& reply) {
            if (k != QLatin1String("interrogate"))
                return TLineDelivery{{reply}};
            interrogation = op.card.sent.size();
            TLineDelivery d{{QByteArray(1, '\xFF') + reply}};
            if (released)
                d.pieces.insert(d.pieces.end(), {QByteArray(101 - reply.size(), '\x00'), reply});
            return d;
        };
        const auto outcome = op.Run(okProgram);
        if (released) {
            EXPECT_EQ(outcome, TOperationOutcome::Completed);
            EXPECT_EQ(op.card.Flash(), f.image);
        } else {
            EXPECT_EQ(outcome, TOperationOutcome::LinkError);
            EXPECT_EQ(op.ui.Texts(), QStringList{"No response"});
            EXPECT_EQ(op.card.sent.size(), interrogation) << "the held list was answered";
            EXPECT_TRUE(op.ui.Events("subsystem:").isEmpty());
            EXPECT_TRUE(op.card.Flash() == f.older);
        }
    }
}

} // namespace
