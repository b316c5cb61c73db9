/*
 * Draws one stderr line per card with ANSI escapes, leaving the cursor on the line below the
 * block. A single row is rewritten by moving up to it and back down. Text printed above first
 * clears the block and then redraws it.
 */
#include "cli/CardBoard.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

void TCardBoard::SetRow(int row, const QString& text) {
    // Out-of-range rows and unchanged text produce no output.
    if (row < 0 || row >= rows_.size() || rows_[row] == text)
        return;
    rows_[row] = text;
    if (!drawn_) {
        DrawAll();
        return;
    }
    // The cursor rests on the line below the rows.
    const qsizetype up = rows_.size() - row;
    std::fprintf(stderr, "\033[%dA\r\033[K%s\033[%dB\r", static_cast<int>(up), qPrintable(Fit(text)),
                 static_cast<int>(up));
    std::fflush(stderr);
}

void TCardBoard::PrintAbove(const QString& text) {
    Clear();
    std::fprintf(stderr, "%s\n", qPrintable(text));
    DrawAll();
}

void TCardBoard::Clear() {
    if (!drawn_)
        return;
    // Moves up over every row and erases from there to the end of the screen.
    std::fprintf(stderr, "\033[%dA\r\033[J", static_cast<int>(rows_.size()));
    std::fflush(stderr);
    drawn_ = false;
}

void TCardBoard::DrawAll() {
    for (const QString& row : rows_)
        std::fprintf(stderr, "\r\033[K%s\n", qPrintable(Fit(row)));
    std::fflush(stderr);
    drawn_ = true;
}

QString TCardBoard::Fit(const QString& text) {
    winsize size{};
    // When the width cannot be read (for example, stderr is not a terminal), the text is returned
    // whole; otherwise one column is left free.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < 2)
        return text;
    return text.left(size.ws_col - 1);
}
