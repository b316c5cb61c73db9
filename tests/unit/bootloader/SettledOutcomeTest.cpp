// An operator who takes time over every box, as the window's modal boxes do: the card and the
// event loop go on while a message is open. Once the operator is told how an operation ended,
// that stays true: a reply that comes late, a further byte or a pulled cable behind the open
// box neither moves the card nor brings a second outcome, and nothing more is written.
#include "tests/unit/bootloader/Routes.h"

#include <chrono>
#include <map>

namespace {

using namespace std::chrono_literals;

// Longer than every response time of both engines; the operator reads each box for longer.
constexpr auto kLate = 31s;
constexpr auto kReading = 40s;

const TRoute* const kEveryRoute[] = {&kRoutes[1], &kRoutes[2], &kRoutes[3], &kRoutes[4]};

// The card and the line as they were when the first message opened.
struct TAtMessage {
    TSimFlash flash;
    qsizetype sent = 0;
    qsizetype events = 0;
};

TCardSetup InService(const TRoute& route, const TFixture& f) {
    TCardSetup setup(route.card);
    setup.flash = f.older;
    return setup;
}

struct TPatientRun {
    explicit TPatientRun(const TCardSetup& setup, const std::string& hex) : op(setup, hex) {
        op.ui.whileOpen = [this] {
            const bool message = !op.ui.shown.empty() && op.ui.shown.back().what != QLatin1String("box");
            if (message && !atMessage)
                atMessage = TAtMessage{op.card.Flash(), op.card.sent.size(), op.ui.events.size()};
            if (duringMessage && message)
                std::exchange(duringMessage, nullptr)();
            op.Dwell(kReading);
        };
    }

    std::optional<TOperationOutcome> Run() {
        const auto outcome = op.Run(okProgram, 400s);
        op.Dwell(kLate); // whatever is still on its way arrives
        return outcome;
    }

    // After the first message: the card as it was, nothing written, the status left alone.
    void ExpectSettledAtMessage() {
        ASSERT_TRUE(atMessage.has_value());
        EXPECT_EQ(op.outcomesReported, 1);
        EXPECT_EQ(op.ui.mostOpen, 1) << "a box opened inside another";
        EXPECT_EQ(op.ui.shown.size(), 1u) << qPrintable(op.ui.Texts().join(" | "));
        EXPECT_TRUE(op.card.Flash() == atMessage->flash) << "the card changed behind the message";
        EXPECT_EQ(op.card.sent.size(), atMessage->sent) << "written after the message";
        EXPECT_EQ(op.ui.events.mid(atMessage->events), QStringList{"reset"});
        EXPECT_FALSE(op.card.open);
    }

    TInProcessOperation op;
    std::optional<TAtMessage> atMessage;
    std::function<void()> duringMessage;
};

// Every kind of reply on every route, and the erase and page statuses, arriving after their
// time-out while "No response" is open (every later reply of that kind as late, so that no
// retry gets an answer in time).
TEST(SettledOutcome, ALateReplyBehindNoResponseMovesNothing) {
    for (const TRoute* route : kEveryRoute) {
        const TFixture f = Fixture(*route);
        std::vector<std::pair<QString, int>> late;
        for (const auto& [kind, length] : ReplyKinds(*route, f))
            late.emplace_back(kind, 1);
        if (!SubSystem(*route))
            late.insert(late.end(), {{"status", 2}, {"status", 3}});
        else
            late.emplace_back("block", 2);
        for (const auto& [kind, nth] : late) {
            SCOPED_TRACE(testing::Message() << route->name << ": " << qPrintable(kind) << " " << nth);
            TPatientRun run(InService(*route, f), f.hex);
            std::map<QString, int> seen;
            run.op.card.line = [&, kind = kind, nth = nth](const QString& k, const QByteArray& reply) {
                TLineDelivery d{{reply}};
                if (k == kind && ++seen[k] >= nth)
                    d.delay = kLate;
                return d;
            };
            EXPECT_EQ(run.Run(), TOperationOutcome::LinkError);
            EXPECT_EQ(run.op.ui.Texts(), QStringList{"No response"});
            run.ExpectSettledAtMessage();
        }
    }
}

// The base card's answer to the prepare request ends the operation, and a further byte right
// behind it (the ready byte the card would have sent) is no new answer.
TEST(SettledOutcome, AFurtherPrepareAnswerBehindTheMessageIsNoReply) {
    const TRoute& route = kRoutes[2];
    const TFixture f = Fixture(route);
    const struct {
        const char* answer;
        TOperationOutcome outcome;
        const char* text;
    } cases[] = {
        {"\x16", TOperationOutcome::Refused, "Panel must be in commission mode to flash sub-systems"},
        {"\x42", TOperationOutcome::Failed, "Operation failed performing \" Initialising via basecard\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TPatientRun run(InService(route, f), f.hex);
        run.op.card.line = [&](const QString& k, const QByteArray& reply) {
            return k == QLatin1String("prepare")
                       ? TLineDelivery{{QByteArray(c.answer, 1), QByteArray("\x06", 1)}}
                       : TLineDelivery{{reply}};
        };
        EXPECT_EQ(run.Run(), c.outcome);
        EXPECT_EQ(run.op.ui.Texts(), QStringList{c.text});
        run.ExpectSettledAtMessage();
    }
}

// A refused reply, then more bytes while its message is open: one failure, told once.
TEST(SettledOutcome, BytesBehindARefusedReplyAreNotJudgedAgain) {
    for (const TRoute* route : kEveryRoute) {
        SCOPED_TRACE(route->name);
        const TFixture f = Fixture(*route);
        TPatientRun run(InService(*route, f), f.hex);
        // The erase status, or the first block's acknowledgement.
        const QString kind = SubSystem(*route) ? QStringLiteral("block") : QStringLiteral("status");
        const int nth = SubSystem(*route) ? 1 : 2;
        int seen = 0;
        run.op.card.line = [&](const QString& k, const QByteArray& reply) {
            if (k != kind || ++seen != nth)
                return TLineDelivery{{reply}};
            QByteArray wrong = reply;
            const int at = SubSystem(*route) ? static_cast<int>(reply.size()) / 2 : 0;
            wrong[at] = static_cast<char>(~wrong[at]);
            return TLineDelivery{{wrong, reply, reply, reply}};
        };
        EXPECT_EQ(run.Run(), TOperationOutcome::Failed);
        run.ExpectSettledAtMessage();
    }
}

// The cable pulled while "Programming Complete" is open: the operation stays completed.
TEST(SettledOutcome, ALinkLostAfterCompletionChangesNothing) {
    for (const TRoute* route : kEveryRoute) {
        SCOPED_TRACE(route->name);
        const TFixture f = Fixture(*route);
        TPatientRun run(InService(*route, f), f.hex);
        run.duringMessage = [&] { run.op.card.Lose(QStringLiteral("the adapter was unplugged")); };
        EXPECT_EQ(run.Run(), TOperationOutcome::Completed);
        EXPECT_EQ(run.op.ui.Texts(), QStringList{"Programming Complete"});
        EXPECT_EQ(run.op.card.Flash(), f.image);
        EXPECT_EQ(run.op.outcomesReported, 1);
        EXPECT_TRUE(run.op.ui.Events("status:").filter("FAILED").isEmpty());
    }
}

// The cable pulled while the operator reads a question: the question is his to answer, then
// he is told, once, and nothing is written.
TEST(SettledOutcome, ALinkLostDuringAQuestionIsToldAfterIt) {
    const TRoute& route = kRoutes[1];
    const TFixture f = Fixture(route);
    TCardSetup blank(route.card); // an erased chip: the compatibility check asks
    blank.chip.idCode = Firmware(route).idCode;
    TPatientRun run(blank, f.hex);
    run.op.ui.whileOpen = [&] {
        if (!run.op.ui.shown.empty() && !run.atMessage) {
            run.atMessage = TAtMessage{run.op.card.Flash(), run.op.card.sent.size(), run.op.ui.events.size()};
            run.op.card.Lose(QStringLiteral("the adapter was unplugged"));
        }
        run.op.Dwell(kReading);
    };
    EXPECT_EQ(run.Run(), TOperationOutcome::LinkError);
    EXPECT_EQ(run.op.ui.Texts(),
              (QStringList{"The chip appears to have been erased. Do you want to continue ?",
                           "the adapter was unplugged"}));
    EXPECT_EQ(run.op.ui.mostOpen, 1);
    EXPECT_EQ(run.op.outcomesReported, 1);
    EXPECT_EQ(run.op.card.sent.size(), run.atMessage->sent);
    EXPECT_TRUE(run.op.card.Flash() == blank.flash);
}

} // namespace
