// The answers shared by the cards of one run: read from stdin (a pipe here), put once, and read
// while the event loop serves the other cards.
#include "cli/AnswerBook.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

// Stands a pipe in for stdin for as long as it lives.
class TPipedStdin {
public:
    TPipedStdin() {
        EXPECT_EQ(::pipe(fds_), 0);
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(fds_[0], STDIN_FILENO);
    }
    ~TPipedStdin() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
        ::close(fds_[0]);
        CloseInput();
    }
    void Type(const char* text) {
        EXPECT_EQ(::write(fds_[1], text, strlen(text)), static_cast<ssize_t>(strlen(text)));
    }
    void CloseInput() {
        if (fds_[1] >= 0)
            ::close(std::exchange(fds_[1], -1));
    }

private:
    int fds_[2] = {-1, -1};
    int saved_ = -1;
};

TEST(AnswerBook, OneAnswerServesEveryCardAndTheOthersGoOnMeanwhile) {
    TPipedStdin input;
    TAnswerBook book(true);
    const QString question = QStringLiteral("Do you want to continue ?");

    // Another card keeps its line busy, and later asks the same question while it is open.
    int ticks = 0;
    QTimer traffic;
    QObject::connect(&traffic, &QTimer::timeout, [&] { ++ticks; });
    traffic.start(5);
    std::optional<QString> secondCard;
    int ticksWhenSecondAsked = -1;
    QTimer::singleShot(40, [&] {
        ticksWhenSecondAsked = ticks;
        secondCard = book.Known(question);
    });
    // The operator takes a while to answer.
    QTimer::singleShot(300, [&] { input.Type(" y \n"); });

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(book.Ask(question, QStringLiteral("? ")), "y");
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_GT(ticksWhenSecondAsked, 0);
    EXPECT_GT(ticks, ticksWhenSecondAsked) << "the line stood still while the second card waited";
    EXPECT_EQ(secondCard, QStringLiteral("y"));
    EXPECT_EQ(book.Known(question), QStringLiteral("y"));
    EXPECT_EQ(book.Known(QStringLiteral("another question")), std::nullopt);
}

TEST(AnswerBook, LinesAreTakenOneAQuestionAndTheInputsEndAnswersEmpty) {
    for (const bool keepLoopRunning : {false, true}) {
        SCOPED_TRACE(keepLoopRunning ? "loop running" : "blocking");
        TPipedStdin input;
        TAnswerBook book(keepLoopRunning);
        input.Type("2\nyes\nlast without end");
        input.CloseInput();
        EXPECT_EQ(book.Ask(QStringLiteral("entry"), QString()), "2");
        EXPECT_EQ(book.Ask(QStringLiteral("go on"), QString()), "yes");
        EXPECT_EQ(book.Ask(QStringLiteral("third"), QString()), "last without end");
        EXPECT_EQ(book.Ask(QStringLiteral("fourth"), QString()), "");
        EXPECT_EQ(book.Known(QStringLiteral("entry")), QStringLiteral("2"));
    }
}

} // namespace
