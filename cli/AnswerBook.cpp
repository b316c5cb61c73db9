#include "cli/AnswerBook.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

std::optional<QString> TAnswerBook::Known(const QString& question) {
    // Another card's question is open: its answer may be this one's too.
    while (asking_) {
        QEventLoop loop;
        waiting_.append(&loop);
        loop.exec();
        waiting_.removeOne(&loop);
    }
    const auto it = answers_.constFind(question);
    return it == answers_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

void TAnswerBook::Remember(const QString& question, const QString& answer) {
    answers_.insert(question, answer);
}

QString TAnswerBook::Ask(const QString& question, const QString& prompt) {
    std::fprintf(stderr, "%s", qPrintable(prompt));
    std::fflush(stderr);
    if (!keepLoopRunning_ || pending_.contains('\n') || inputEnded_) {
        // Waits in poll rather than spinning, should stdin have been left non-blocking.
        for (pollfd in{STDIN_FILENO, POLLIN, 0}; !TakeInput();)
            ::poll(&in, 1, -1);
        Answered(question, TakeLine());
        return answers_.value(question);
    }
    asking_ = true;
    QEventLoop loop;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        if (!TakeInput())
            return;
        notifier.setEnabled(false);
        Answered(question, TakeLine());
        loop.quit();
    });
    loop.exec();
    return answers_.value(question);
}

// Cards waiting for the answer may sit in event loops inside the one that read it: they are
// let go at once, with the answer there for them.
void TAnswerBook::Answered(const QString& question, const QString& line) {
    Remember(question, line);
    asking_ = false;
    for (QEventLoop* loop : waiting_)
        loop->quit();
}

bool TAnswerBook::TakeInput() {
    if (pending_.contains('\n') || inputEnded_)
        return true;
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0)
        pending_.append(buffer, n);
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        inputEnded_ = true;
    return pending_.contains('\n') || inputEnded_;
}

QString TAnswerBook::TakeLine() {
    const qsizetype end = pending_.indexOf('\n');
    const QByteArray line = end < 0 ? pending_ : pending_.left(end);
    pending_.remove(0, end < 0 ? pending_.size() : end + 1);
    return QString::fromLocal8Bit(line).trimmed();
}
