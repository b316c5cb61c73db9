/*
 * Shows one operation's progress on stderr. Status and Progress keep the latest text and position,
 * then either redraw the single bar line on a terminal or print a plain line. Draw builds the bar
 * and, when several cards share the screen, hands it to the card board's row. Interrupt wipes a
 * drawn line so other text starts at column 0, and Reset returns the view to its first state
 * between operations.
 */
#include "cli/ProgressView.h"

#include "cli/CardBoard.h"

#include <cstdio>

namespace {

constexpr int kBarWidth = 30;
constexpr qint64 kPlainEveryMs = 1000;

} // namespace

QString MinutesSeconds(qint64 seconds) {
    // Example: 125 seconds gives "2:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TProgressView::Status(const QString& text) {
    if (text == status_)
        return;
    status_ = text;
    if (terminal_) {
        Draw();
    } else if (!text.isEmpty()) {
        std::fprintf(stderr, "%s%s\n", qPrintable(place_.prefix), qPrintable(text.trimmed()));
    }
}

void TProgressView::Progress(int position, int maximum) {
    if (position == position_ && maximum == maximum_)
        return;
    // The page walk starts at page 1; its speed is measured from there.
    if (position == 1 && position_ != 1) {
        pageClock_.start();
        pagesAtStart_ = 1;
    }
    position_ = position;
    maximum_ = maximum;
    if (terminal_) {
        Draw();
        return;
    }
    // Plain lines wait for the page walk to begin; positions before page 1 print nothing.
    if (!pageClock_.isValid() || position <= 0)
        return;
    const qint64 now = pageClock_.elapsed();
    // Page 1, the last page and at most one line a second between them are printed. Example: 300
    // pages over two minutes give page 1, about one line a second, then page 300.
    if (position == 1 || position == maximum || lastPlainMs_ < 0 || now - lastPlainMs_ >= kPlainEveryMs) {
        lastPlainMs_ = now;
        std::fprintf(stderr, "%s%s\n", qPrintable(place_.prefix), qPrintable(Figures()));
    }
}

QString TProgressView::Figures() const {
    if (countOnly_)
        return QStringLiteral("%1 %2").arg(unit_).arg(position_);
    // Integer share: 37 of 300 gives 12%.
    const int pct = maximum_ > 0 ? position_ * 100 / maximum_ : 0;
    QString text = QStringLiteral("%1 %2 of %3  %4%").arg(unit_).arg(position_).arg(maximum_).arg(pct, 3);
    const qint64 ms = pageClock_.isValid() ? pageClock_.elapsed() : 0;
    // pagesAtStart_ is 1, so speed counts only the pages after the first, and nothing is shown
    // until page 2. Example: page 51 of 201 after 10000 ms gives done 50 and 150*10000/50/1000 =
    // 30 s left.
    const int done = position_ - pagesAtStart_;
    if (ms > 0 && done > 0) {
        const qint64 left = static_cast<qint64>((maximum_ - position_) * double(ms) / done / 1000.0);
        if (unitBytes_ > 0) {
            const double bytesPerSecond = done * double(unitBytes_) * 1000.0 / double(ms);
            text += QStringLiteral("  %1 bytes/s").arg(qRound(bytesPerSecond));
        }
        text += QStringLiteral("  %1 left").arg(MinutesSeconds(left));
    }
    return text;
}

void TProgressView::Draw() {
    QString line;
    // Before the page clock starts, only the status text is drawn, with no bar.
    if (countOnly_ && pageClock_.isValid()) {
        line = Figures() + QStringLiteral("  ");
    } else if (maximum_ > 0 && pageClock_.isValid()) {
        // Example: page 100 of 300 fills 10 of the 30 cells.
        const int filled = position_ * kBarWidth / maximum_;
        line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
               QString(kBarWidth - filled, QLatin1Char(' ')) + QStringLiteral("] ") + Figures() +
               QStringLiteral("  ");
    }
    line += status_.trimmed();
    // On a board the row is replaced in place and drawn_ stays false, so Interrupt has nothing to
    // erase.
    if (place_.board) {
        place_.board->SetRow(place_.row, place_.prefix + line);
        return;
    }
    // "\r" goes back to column 0 and ESC[K erases the rest of the line, so each draw overwrites
    // the last.
    std::fprintf(stderr, "\r\033[K%s", qPrintable(line));
    std::fflush(stderr);
    drawn_ = true;
}

void TProgressView::Interrupt() {
    if (terminal_ && drawn_) {
        std::fprintf(stderr, "\r\033[K");
        drawn_ = false;
    }
}

void TProgressView::Reset() {
    Interrupt();
    status_.clear();
    position_ = maximum_ = pagesAtStart_ = 0;
    countOnly_ = false;
    pageClock_.invalidate();
    lastPlainMs_ = -1;
}
