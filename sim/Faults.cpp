/*
 * Turns fault options from the command line into TFaultOptions and, while the card runs, applies
 * the line faults to each reply through TReplyFaults. ParseFaultOption sends the three boot-loader
 * options to ParseCountAt or ParsePageAddress, and every other option through ParseTarget plus a
 * check, by fault type, of the parts after ':'. Plan counts each reply under its kind and under
 * "any" before Hits compares those counts with a target's occurrence. counts_ and silenced_
 * therefore last for the whole run, and the result depends on the order of replies.
 */
#include "sim/Faults.h"

#include "image/HexText.h"
#include "image/ProgramImage.h"

#include <algorithm>

namespace {

// Decimal only, so "0x10" is refused; value is overwritten even when false comes back.
bool ParseCount(const QString& text, int minimum, int& value) {
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok && value >= minimum;
}

// Spaces are removed and case folded first, so "ff 00" gives FF 00 and an odd digit count such as
// "F00" is refused; bytes is cleared only once the text has passed.
bool ParseHexBytes(const QString& text, QByteArray& bytes) {
    const std::string hex = text.toUpper().remove(QLatin1Char(' ')).toStdString();
    if (hex.empty() || hex.size() % 2 != 0 || !IsHexText(hex))
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.append(static_cast<char>(HexValue(std::string_view(hex).substr(i, 2))));
    return true;
}

// "status", "status@2" or "block@*"; the parts after the first ':' are returned in extra.
bool ParseTarget(const QString& value, TReplyTarget& target, QStringList& extra, QString& error) {
    // Example: "block@*:4" gives kind "block", occurrence 0 and extra ["4"]; without ':' extra is
    // empty after takeFirst.
    extra = value.split(QLatin1Char(':'));
    const QString head = extra.takeFirst();
    const int at = head.indexOf(QLatin1Char('@'));
    target.kind = at < 0 ? head : head.left(at);
    if (!ReplyKinds().contains(target.kind) && target.kind != QLatin1String("any")) {
        error = QStringLiteral("unknown reply kind \"%1\" (one of: %2, any)")
                    .arg(target.kind, ReplyKinds().join(QStringLiteral(", ")));
        return false;
    }
    target.occurrence = 1;
    if (at >= 0) {
        const QString n = head.mid(at + 1);
        // "0" itself fails the minimum of 1, so an occurrence of 0 can only come from "*".
        if (n == QLatin1String("*"))
            target.occurrence = 0;
        else if (!ParseCount(n, 1, target.occurrence)) {
            error = QStringLiteral("bad occurrence \"%1\": a number from 1 on, or *").arg(n);
            return false;
        }
    }
    return true;
}

bool ParsePageAddress(const QString& text, int& page) {
    bool ok = false;
    page = text.toInt(&ok, 0);
    return ok && page >= 0 && page < kImageSize && page % kPageSize == 0;
}

// "K", "K@erase" or "K@ADDR" for the chip faults that follow an operation.
bool ParseCountAt(const QString& value, int& count, TOperationTarget& target, QString& error) {
    // Example: "2@0x300" gives count 2 and page 0x300, "1@erase" aims at the erase, and "3" alone
    // keeps the default target.
    const int at = value.indexOf(QLatin1Char('@'));
    if (!ParseCount(at < 0 ? value : value.left(at), 1, count)) {
        error = QStringLiteral("bad count in \"%1\"").arg(value);
        return false;
    }
    // Reset before the '@' part is read, so a target left by an earlier option of the same name
    // loses its erase flag or page.
    target = TOperationTarget{};
    if (at < 0)
        return true;
    const QString where = value.mid(at + 1);
    if (where == QLatin1String("erase")) {
        target.erase = true;
        return true;
    }
    if (!ParsePageAddress(where, target.page)) {
        error = QStringLiteral("bad page address \"%1\" (a multiple of 0x100 below 0x100000, or erase)")
                    .arg(where);
        return false;
    }
    return true;
}

// The four speed commands form a cycle: 0xB3 comes back as 0xB0, 0xB1 as 0xB2.
uint8_t WrongEchoOf(uint8_t byte) {
    if (byte >= 0xB0 && byte <= 0xB3)
        return static_cast<uint8_t>(0xB0 + ((byte - 0xB0 + 1) & 3)); // another speed's command
    return 0x15;                                                     // a refusal instead of 0x06
}

} // namespace

const QStringList& ReplyKinds() {
    static const QStringList kinds = {
        QStringLiteral("sync"),        QStringLiteral("baud"),     QStringLiteral("version"),
        QStringLiteral("status"),      QStringLiteral("read"),     QStringLiteral("check"),
        QStringLiteral("interrogate"), QStringLiteral("prepare"),  QStringLiteral("boot"),
        QStringLiteral("detect"),      QStringLiteral("password"), QStringLiteral("block"),
        QStringLiteral("flash")};
    return kinds;
}

bool ParseFaultOption(const QString& option, const QString& value, TFaultOptions& faults, QString& error) {
    // The boot-loader options overwrite single fields, so a repeated --busy keeps only its last
    // value; line faults are appended and all of them apply.
    TChipFaults& chip = faults.chip;
    if (option == QLatin1String("busy"))
        return ParseCountAt(value, chip.busyCount, chip.busyTarget, error);
    if (option == QLatin1String("check-mismatch"))
        return ParseCountAt(value, chip.mismatchCount, chip.mismatchTarget, error);
    if (option == QLatin1String("program-error")) {
        if (ParsePageAddress(value, chip.programErrorPage))
            return true;
        error = QStringLiteral("bad page address \"%1\"").arg(value);
        return false;
    }

    static const std::map<QString, TLineFault::Type> types = {
        {QStringLiteral("drop"), TLineFault::Drop},
        {QStringLiteral("corrupt"), TLineFault::Corrupt},
        {QStringLiteral("wrong-echo"), TLineFault::WrongEcho},
        {QStringLiteral("split"), TLineFault::Split},
        {QStringLiteral("stray"), TLineFault::Stray},
        {QStringLiteral("surplus"), TLineFault::Surplus},
        {QStringLiteral("unplug"), TLineFault::Unplug},
        {QStringLiteral("silent-from"), TLineFault::SilentFrom}};
    const auto type = types.find(option);
    if (type == types.end()) {
        error = QStringLiteral("unknown fault option %1").arg(option);
        return false;
    }
    TLineFault fault;
    fault.type = type->second;
    QStringList extra;
    if (!ParseTarget(value, fault.target, extra, error))
        return false;
    bool ok = true;
    switch (fault.type) {
    case TLineFault::Corrupt:
        ok = extra.size() <= 1 && (extra.isEmpty() || ParseCount(extra[0], 0, fault.index));
        break;
    case TLineFault::Split:
        // Example: "status:4:50" splits into at most 4 pieces 50 ms apart; at least 2 pieces, and
        // a gap of 0 is allowed.
        ok = extra.size() <= 2 && (extra.isEmpty() || ParseCount(extra[0], 2, fault.pieces)) &&
             (extra.size() < 2 || ParseCount(extra[1], 0, fault.gapMs));
        break;
    case TLineFault::Stray:
    case TLineFault::Surplus:
        // Set before parsing so that "stray" alone sends one FF and "surplus" alone one 00; a
        // given hex string replaces it.
        fault.bytes = QByteArray(1, fault.type == TLineFault::Stray ? '\xFF' : '\x00');
        ok = extra.size() <= 1 && (extra.isEmpty() || ParseHexBytes(extra[0], fault.bytes));
        break;
    case TLineFault::WrongEcho:
        ok = extra.isEmpty() &&
             QStringList({QStringLiteral("sync"), QStringLiteral("baud"), QStringLiteral("boot")})
                 .contains(fault.target.kind);
        break;
    case TLineFault::Drop:
    case TLineFault::Unplug:
    case TLineFault::SilentFrom:
        ok = extra.isEmpty();
        break;
    }
    if (!ok) {
        error = QStringLiteral("bad value \"%1\" for --%2").arg(value, option);
        return false;
    }
    faults.line.push_back(fault);
    return true;
}

// counts_ is looked up under the target's kind, so "any@3" hits the third reply of whatever kind
// while "status@3" needs the third status reply. Plan has already counted the current reply, so
// equality means this is the one.
bool TReplyFaults::Hits(const TReplyTarget& target, const QString& kind) const {
    if (target.kind != kind && target.kind != QLatin1String("any"))
        return false;
    const auto count = counts_.find(target.kind);
    return target.occurrence == 0 || (count != counts_.end() && count->second == target.occurrence);
}

TReplyPlan TReplyFaults::Plan(const QString& kind, const QByteArray& bytes) {
    ++counts_[kind];
    ++counts_[QStringLiteral("any")];
    TReplyPlan plan;
    // Checked before the other faults and latched in silenced_, so the reply that hits it goes
    // unsent along with every later one.
    for (const TLineFault& fault : options_.line)
        if (fault.type == TLineFault::SilentFrom && Hits(fault.target, kind))
            silenced_ = true;
    if (options_.silent || silenced_) {
        plan.notes << QStringLiteral("silent: %1 not sent").arg(kind);
        return plan;
    }
    QByteArray reply = bytes;
    QByteArray before;
    QByteArray after;
    const TLineFault* split = nullptr;
    // Faults apply in the order given: corrupt and wrong-echo edit reply in place, a hitting Drop
    // or Unplug returns at once with no pieces, and of several Splits the last wins.
    for (const TLineFault& fault : options_.line) {
        if (!Hits(fault.target, kind))
            continue;
        switch (fault.type) {
        case TLineFault::Drop:
            plan.notes << QStringLiteral("dropped: %1").arg(kind);
            return {{}, false, plan.notes};
        case TLineFault::Unplug:
            plan.notes << QStringLiteral("unplugged instead of %1").arg(kind);
            return {{}, true, plan.notes};
        case TLineFault::Corrupt:
            if (!reply.isEmpty()) {
                // Example: a 5-byte reply with index -1 inverts byte 2; an index of 9 is clamped
                // to byte 4.
                const int i = fault.index < 0 ? static_cast<int>(reply.size() / 2)
                                              : std::min(fault.index, static_cast<int>(reply.size() - 1));
                reply[i] = static_cast<char>(~reply[i]);
                plan.notes << QStringLiteral("corrupted byte %1 of %2").arg(i).arg(kind);
            }
            break;
        case TLineFault::WrongEcho:
            if (!reply.isEmpty()) {
                reply[0] = static_cast<char>(WrongEchoOf(static_cast<uint8_t>(reply[0])));
                plan.notes << QStringLiteral("wrong echo for %1").arg(kind);
            }
            break;
        case TLineFault::Split:
            split = &fault;
            break;
        case TLineFault::Stray:
            before += fault.bytes;
            plan.notes << QStringLiteral("stray bytes before %1").arg(kind);
            break;
        case TLineFault::Surplus:
            after += fault.bytes;
            plan.notes << QStringLiteral("surplus bytes after %1").arg(kind);
            break;
        case TLineFault::SilentFrom:
            break;
        }
    }
    if (!before.isEmpty())
        plan.pieces.push_back({0, before});
    // Capped at the reply's length, so no piece is empty; an empty reply under a split yields no
    // reply piece at all.
    const int pieces = split ? std::min(split->pieces, static_cast<int>(reply.size())) : 1;
    if (pieces > 1)
        plan.notes << QStringLiteral("%1 split in %2 pieces").arg(kind).arg(pieces);
    for (int i = 0, start = 0; i < pieces; ++i) {
        // Example: 7 bytes in 3 pieces end at 2, 4 and 7, giving 2, 2 and 3 bytes. split is
        // dereferenced only for i > 0, which needs pieces > 1 and so a Split fault.
        const int end = static_cast<int>(reply.size() * (i + 1) / pieces);
        plan.pieces.push_back({i == 0 ? 0 : split->gapMs, reply.mid(start, end - start)});
        start = end;
    }
    if (!after.isEmpty())
        plan.pieces.push_back({0, after});
    return plan;
}
