// The progress of several cards on a terminal: one line a card, each redrawn in place, kept
// below whatever else is printed.
#pragma once

#include <QString>
#include <QStringList>

class TCardBoard {
public:
    explicit TCardBoard(int rows) : rows_(rows, QString()) {}

    void SetRow(int row, const QString& text);
    // Prints text (one or more lines) above the rows.
    void PrintAbove(const QString& text);
    // Clears the rows off the screen until the next change, for a question put below them.
    void Clear();

private:
    void DrawAll();
    // A row longer than the terminal is wide would wrap and leave the cursor off its line.
    static QString Fit(const QString& text);

    QStringList rows_;
    bool drawn_ = false;
};
