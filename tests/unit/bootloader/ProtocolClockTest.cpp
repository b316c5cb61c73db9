// The protocol's clock: how long each engine waits for each reply, the pause before each
// command and the 30 ms after a drained write, and the busy times of a card that the engines
// must sit out. The clock stands still but for the run's own turns, so a time measured here
// is the same on every machine.
#include "tests/support/ClockSkip.h"
#include "tests/unit/bootloader/Routes.h"

#include <chrono>
#include <map>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr auto kTurn = 1ms;
// A time on this clock lands on a turn, and a reply or a drain is noticed at the next one.
constexpr auto kSlack = 3ms;

const TRoute& kReadBack = kRoutes[0];
const TRoute& kCheckData = kRoutes[1];
const TRoute& kBaseCard = kRoutes[2];
const TRoute& kPacket = kRoutes[3];
const TRoute& kFixed = kRoutes[4];

struct TTimedRun {
    TFrozenClock clock;
    TFixture fixture;
    TCardSetup setup;
    std::unique_ptr<TInProcessOperation> op;

    explicit TTimedRun(const TRoute& route) : fixture(Fixture(route)), setup(route.card) {
        setup.flash = fixture.older;
    }
    // A direct connection at 9600 bit/s from start to end: the longest line times.
    TInProcessOperation& Make() {
        op = std::make_unique<TInProcessOperation>(setup, fixture.hex);
        op->turn = kTurn;
        op->request.link.baudIndex = 0;
        return *op;
    }
};

// The line holds back the nth reply of kind (with every set, each later one of it too).
std::function<TLineDelivery(const QString&, const QByteArray&)> Late(const QString& kind, int nth,
                                                                     milliseconds by, bool every) {
    return [kind, nth, by, every, seen = 0](const QString& k, const QByteArray& reply) mutable {
        TLineDelivery d{{reply}};
        if (k == kind && ((++seen == nth) || (every && seen > nth)))
            d.delay = by;
        return d;
    };
}

struct TResponseRow {
    const TRoute* route;
    const char* kind;
    int nth;
    milliseconds limit;
    const char* outside; // the first message when the reply comes too late
    bool retried = false; // the request is repeated after a time-out: every answer is late
};

const QString kNoResponse = QStringLiteral("No response");

// A reply just inside its response time is taken; one just outside it ends the operation.
TEST(ProtocolClock, EachReplyHasItsResponseTime) {
    const TResponseRow rows[] = {
        {&kCheckData, "sync", 1, 10000ms, "No response"},
        {&kCheckData, "baud", 1, 10000ms, "No response"},
        {&kCheckData, "version", 1, 10000ms, "No response"},
        {&kCheckData, "status", 1, 10000ms, "No response"}, // the ID check's status
        {&kCheckData, "read", 1, 10000ms, "No response"},   // the product page
        {&kCheckData, "status", 2, 30000ms, "No response"}, // after the erase
        {&kCheckData, "status", 3, 10000ms, "No response"}, // after a page program
        {&kCheckData, "check", 1, 10000ms, "No response"},
        {&kReadBack, "read", 2, 10000ms, "No response"}, // a page read back
        {&kBaseCard, "interrogate", 1, 2000ms, "No response"},
        {&kBaseCard, "prepare", 1, 10000ms, "No response"},
        {&kBaseCard, "boot", 1, 10000ms, "No response"},
        // Unanswered, the packet detection gives way to the fixed-frame one, which the late
        // packet reply then fails.
        {&kPacket, "detect", 1, 2000ms, "Detect Protocol failed: the card's version reply is not valid"},
        {&kPacket, "block", 2, 12000ms, "No response"},
        {&kPacket, "flash", 1, 5000ms, "No response"},
        // The late version reply lands in the second detection's time and is taken for its
        // answer; the second one, as late, then spoils the password exchange.
        {&kFixed, "detect", 1, 200ms, "Send Password failed", true},
        {&kFixed, "password", 1, 200ms, "No response"},
        {&kFixed, "block", 2, 12000ms, "No response"},
        {&kFixed, "flash", 1, 5000ms, "No response"},
    };
    for (const TResponseRow& row : rows) {
        const milliseconds margin = std::max(row.limit / 50, milliseconds(20));
        for (const bool inside : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << row.route->name << ": " << row.kind << " " << row.nth << " "
                         << (inside ? "inside" : "outside") << " " << row.limit.count() << " ms");
            TTimedRun run(*row.route);
            TInProcessOperation& op = run.Make();
            op.card.line = Late(QString::fromLatin1(row.kind), row.nth,
                                inside ? row.limit - margin : row.limit + margin, !inside && row.retried);
            const auto outcome = op.Run(okProgram);
            const QStringList texts = op.ui.Texts();
            if (inside) {
                EXPECT_EQ(outcome, TOperationOutcome::Completed) << qPrintable(texts.join(" | "));
                EXPECT_EQ(op.card.Flash(), run.fixture.image);
            } else {
                EXPECT_NE(outcome, TOperationOutcome::Completed);
                ASSERT_FALSE(texts.isEmpty());
                EXPECT_TRUE(texts.first().startsWith(QString::fromLatin1(row.outside)))
                    << qPrintable(texts.first());
            }
        }
    }
}

// The card's own busy times: an erase of 25 s is sat out; one that keeps the status back
// beyond 30 s is not.
TEST(ProtocolClock, ALongEraseIsSatOut) {
    for (const int eraseMs : {25000, 31500}) {
        SCOPED_TRACE(eraseMs);
        TTimedRun run(kCheckData);
        run.setup.chip.eraseMs = eraseMs;
        TInProcessOperation& op = run.Make();
        const auto outcome = op.Run(okProgram);
        if (eraseMs < 30000) {
            EXPECT_EQ(outcome, TOperationOutcome::Completed);
            EXPECT_EQ(op.card.Flash(), run.fixture.image);
        } else {
            EXPECT_EQ(outcome, TOperationOutcome::LinkError);
            EXPECT_EQ(op.ui.Texts(), QStringList{kNoResponse});
        }
    }
}

// Between what came last on the line (a reply, or the last byte of a write leaving) and the
// command that follows it: the step's pause, after a drain 30 ms more. The base card's
// acknowledgement of the slave's boot mode is followed by a second of its own.
milliseconds ExpectedGap(const TRoute& route, int step, bool& afterDrain) {
    struct TPause {
        int step;
        int pauseMs;
        bool afterDrain;
    };
    static const TPause pauses[] = {
        {stInitViaBaseCard, 0, false},   {stSetPeripheralBootMode, 500, false},
        {stSyncBytes, 20, true},         {stSyncCheck, 20, true},
        {stSetBaudRate, 20, false},      {stReadBootVersion, 20, false},
        {stIdCheck, 30, false},          {stIdCheckStatus, 30, true},
        {stProductCodeCheck, 20, false}, {stEraseChip, 20, false},
        {stCheckErased, 1000, true},     {stProgramPage, 0, false},
        {stCheckProgramStatus, 2, true}, {stReadVerify, 20, false},
        {stReadCheckData, 2, false},
    };
    for (const TPause& p : pauses)
        if (p.step == step) {
            afterDrain = p.afterDrain;
            int ms = p.pauseMs + (p.afterDrain ? 30 : 0);
            if (step == stReadBootVersion && route.card == TCardKind::BaseCard)
                ms += 1000;
            return milliseconds(ms);
        }
    ADD_FAILURE() << "no pause known for step " << step;
    return {};
}

milliseconds Since(TSimTime from, TSimTime to) {
    return std::chrono::duration_cast<milliseconds>(to - from);
}

TEST(ProtocolClock, EachCommandWaitsItsPause) {
    for (const TRoute& route : {kReadBack, kCheckData, kBaseCard}) {
        SCOPED_TRACE(route.name);
        TTimedRun run(route);
        TInProcessOperation& op = run.Make();
        // The write index at which each step's command begins.
        std::vector<std::pair<size_t, int>> stepAt;
        QObject::connect(&op.boot, &TBootLoader::StepEntered,
                         [&](int step) { stepAt.emplace_back(op.card.LineEvents().size(), step); });
        ASSERT_EQ(op.Run(okProgram), TOperationOutcome::Completed);
        const auto& line = op.card.LineEvents();
        std::map<int, int> checked;
        for (const auto& [index, step] : stepAt) {
            if (step == stInterrogateBaseCard || step == stInitComms || index >= line.size())
                continue; // the first command of an operation follows nothing on the line
            ASSERT_TRUE(line[index].fromHost);
            TSimTime last{};
            for (size_t i = 0; i < index; ++i)
                last = std::max(last, line[i].leftAt);
            bool afterDrain = false;
            const milliseconds expected = ExpectedGap(route, step, afterDrain);
            const auto gap = line[index].at - last;
            EXPECT_GE(gap, expected) << "step " << step << " came " << Since(last, line[index].at).count()
                                     << " ms after";
            EXPECT_LE(gap, expected + kSlack)
                << "step " << step << " came " << Since(last, line[index].at).count() << " ms after";
            ++checked[step];
        }
        // Every kind of gap was seen: the sixteen synchronisation bytes are fifteen gaps.
        if (route.card == TCardKind::Chip) {
            EXPECT_EQ(checked[stSyncBytes], 15);
            for (int step : {stSyncCheck, stSetBaudRate, stIdCheck, stIdCheckStatus, stCheckErased,
                             stProgramPage, stCheckProgramStatus})
                EXPECT_GT(checked[step], 0) << step;
        } else {
            for (int step : {stInitViaBaseCard, stSetPeripheralBootMode, stReadBootVersion})
                EXPECT_EQ(checked[step], 1) << step;
        }
        EXPECT_GT(checked[route.verifyVariant ? stReadCheckData : stReadVerify], 0);
    }
}

// The sub-system engine waits 10 ms before each request.
TEST(ProtocolClock, SubSystemRequestsFollowTheirRepliesAfterTenMilliseconds) {
    for (const TRoute& route : {kPacket, kFixed}) {
        SCOPED_TRACE(route.name);
        TTimedRun run(route);
        TInProcessOperation& op = run.Make();
        ASSERT_EQ(op.Run(okProgram), TOperationOutcome::Completed);
        const auto& line = op.card.LineEvents();
        int checked = 0;
        for (size_t i = 1; i < line.size(); ++i) {
            if (!line[i].fromHost || line[i - 1].fromHost)
                continue; // a request's first byte right after a reply
            const auto gap = line[i].at - line[i - 1].at;
            EXPECT_GE(gap, 10ms) << "request " << i;
            EXPECT_LE(gap, 10ms + kSlack) << "request " << i;
            ++checked;
        }
        EXPECT_GT(checked, 10);
    }
}

} // namespace
