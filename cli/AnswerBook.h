// The operator's answers on a terminal, shared by every card of a run: a question is put once,
// and every card that asks the same is given the same answer. With several cards the answer is
// read while the event loop goes on, so that the other cards' lines are served meanwhile.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class QEventLoop;

class TAnswerBook {
public:
    // keepLoopRunning: answers are read without holding up the event loop.
    explicit TAnswerBook(bool keepLoopRunning = false) : keepLoopRunning_(keepLoopRunning) {}

    // The answer given to question before; a question being asked is waited for first.
    std::optional<QString> Known(const QString& question);
    void Remember(const QString& question, const QString& answer);
    // Puts prompt on stderr, reads one line from stdin (empty at the input's end), trimmed, and
    // remembers it as question's answer.
    QString Ask(const QString& question, const QString& prompt);

private:
    // Takes what stdin holds now; true when a line (or the input's end) is complete.
    bool TakeInput();
    QString TakeLine();
    void Answered(const QString& question, const QString& line);

    bool keepLoopRunning_;
    bool asking_ = false;
    QList<QEventLoop*> waiting_; // cards waiting for the question being asked
    QHash<QString, QString> answers_;
    QByteArray pending_; // input read beyond the last line
    bool inputEnded_ = false;
};
