// Progress of an operation on stderr: a redrawn bar (page n of N, percentage, bytes a second,
// time left) when stderr is a terminal, plain lines otherwise. The steps are pages, or the
// blocks of a sub-system card.
#pragma once

#include <QElapsedTimer>
#include <QString>

class TCardBoard;

// "m:ss".
QString MinutesSeconds(qint64 seconds);

// Where one card's progress goes when several run: its lines begin with prefix, and on a
// terminal its bar is the board's row.
struct TProgressPlace {
    QString prefix;
    TCardBoard* board = nullptr;
    int row = 0;
};

class TProgressView {
public:
    // unitBytes: the bytes in one step; 0 when that is not known (no bytes a second then).
    TProgressView(bool terminal, const QString& unit, int unitBytes, const TProgressPlace& place = {})
        : terminal_(terminal), unit_(unit), unitBytes_(unitBytes), place_(place) {}

    void Status(const QString& text);
    void Progress(int position, int maximum);
    // The maximum was counted in steps of another size than the ones now taken: from here on
    // only the count is shown, without the maximum, the share done or the time left.
    void CountOnly() { countOnly_ = true; }
    // Clears the bar before other text is printed on stderr.
    void Interrupt();
    void Reset();

private:
    void Draw();
    QString Figures() const;

    bool terminal_;
    QString unit_;
    int unitBytes_;
    TProgressPlace place_;
    bool drawn_ = false;
    bool countOnly_ = false;
    QString status_;
    int position_ = 0;
    int maximum_ = 0;
    int pagesAtStart_ = 0;
    QElapsedTimer pageClock_; // from the first page
    qint64 lastPlainMs_ = -1;
};
