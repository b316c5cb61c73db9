// Faults the simulated card can be told to show: what happens to its replies on the line
// (dropped, corrupted, split, framed by stray bytes, never sent, the cable pulled) and what
// its boot loader reports (busy, program or erase errors, wrong check data).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// A reply chosen by kind and occurrence: "status" (the first), "status@3", "block@*" (every one).
struct TReplyTarget {
    QString kind;       // a reply kind, or "any"
    int occurrence = 1; // 1-based; 0 means every occurrence
};

struct TLineFault {
    enum Type { Drop, Corrupt, WrongEcho, Split, Stray, Surplus, Unplug, SilentFrom };
    Type type = Drop;
    TReplyTarget target;
    int index = -1;   // Corrupt: the byte to invert; -1 is the middle byte
    int pieces = 3;   // Split
    int gapMs = 20;   // Split: pause between pieces
    QByteArray bytes; // Stray, Surplus
};

// A page program or the erase that a boot-loader fault is aimed at.
struct TOperationTarget {
    bool erase = false;
    int page = -1; // page address; -1 with erase false means the first page programmed
};

struct TChipFaults {
    int busyCount = 0; // status reads that answer busy after the target operation
    TOperationTarget busyTarget;
    int programErrorPage = -1;
    bool eraseError = false;
    int mismatchCount = 0; // check-data reads that answer a wrong value after the target program
    TOperationTarget mismatchTarget;
};

struct TFaultOptions {
    bool silent = false;
    std::vector<TLineFault> line;
    TChipFaults chip;
};

// The reply kinds the cards produce, for option checking and the help text.
const QStringList& ReplyKinds();

// option is the long option's name without dashes; false with error set for a bad value.
bool ParseFaultOption(const QString& option, const QString& value, TFaultOptions& faults, QString& error);

struct TReplyPiece {
    int gapMs = 0; // pause before this piece, after the previous one has left
    QByteArray bytes;
};

struct TReplyPlan {
    std::vector<TReplyPiece> pieces;
    bool unplug = false; // close the line instead of sending
    QStringList notes;   // what was done, for the line log
};

// Decides, reply by reply, what the line faults make of it.
class TReplyFaults {
public:
    explicit TReplyFaults(const TFaultOptions& options) : options_(options) {}
    TReplyPlan Plan(const QString& kind, const QByteArray& bytes);

private:
    bool Hits(const TReplyTarget& target, const QString& kind) const;

    const TFaultOptions& options_;
    std::map<QString, int> counts_;
    bool silenced_ = false;
};
