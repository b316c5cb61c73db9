// Progress of an operation on stderr: a redrawn bar (page n of N, percentage, bytes a second,
// time left) when stderr is a terminal, plain lines otherwise.
#pragma once

#include <QElapsedTimer>
#include <QString>

class TProgressView {
public:
    explicit TProgressView(bool terminal) : terminal_(terminal) {}

    void Status(const QString& text);
    void Progress(int position, int maximum);
    // Clears the bar before other text is printed on stderr.
    void Interrupt();
    void Reset();

private:
    void Draw();
    QString Figures() const;

    bool terminal_;
    bool drawn_ = false;
    QString status_;
    int position_ = 0;
    int maximum_ = 0;
    int pagesAtStart_ = 0;
    QElapsedTimer pageClock_; // from the first page
    qint64 lastPlainMs_ = -1;
};
