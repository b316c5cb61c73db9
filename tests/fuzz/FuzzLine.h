// The fuzzer's input as a line between card and engine: one operation byte per reply decides
// whether the reply arrives as it was, corrupted, replaced by arbitrary bytes, not at all,
// split, behind stray bytes, with surplus bytes, or whether the cable is pulled instead; the
// bytes those choices need come from the input too. Once the input runs out, replies pass
// unchanged, so that every input ends in a complete operation or in the failure it caused.
#pragma once

#include "tests/support/InProcessCard.h"

#include <cstddef>
#include <cstdint>

class TFuzzLine {
public:
    TFuzzLine(const uint8_t* data, size_t size) : p_(data), left_(size) {}

    uint8_t Next() {
        if (left_ == 0)
            return 0;
        --left_;
        return *p_++;
    }

    QByteArray Take(size_t n) {
        QByteArray bytes;
        while (n-- > 0 && left_ > 0)
            bytes.append(static_cast<char>(Next()));
        return bytes;
    }

    TLineDelivery Deliver(const QByteArray& reply) {
        if (left_ == 0)
            return {{reply}};
        const auto size = static_cast<size_t>(reply.size());
        switch (Next() % 12) {
        case 0: { // one byte changed
            QByteArray changed = reply;
            if (size > 0)
                changed[static_cast<qsizetype>(Next() % size)] ^= static_cast<char>(Next() | 1);
            return {{changed}};
        }
        case 1: // something else entirely
            return {{Take(Next())}};
        case 2: // lost
            return {};
        case 3: { // split once
            const qsizetype at = size > 0 ? static_cast<qsizetype>(Next() % size) : 0;
            return {{reply.left(at), reply.mid(at)}};
        }
        case 4: // a byte at a time
            return {ByteByByte(reply)};
        case 5: // stray bytes first
            return {{Take(Next() % 8 + 1) + reply}};
        case 6: // surplus bytes after
            return {{reply + Take(Next() % 8 + 1)}};
        case 7: // surplus in an event of its own
            return {{reply, Take(Next() % 8 + 1)}};
        case 8: { // cable pulled, part of the reply through
            const qsizetype at = size > 0 ? static_cast<qsizetype>(Next() % size) : 0;
            return {{reply.left(at)}, true};
        }
        case 9: // part of the reply, then nothing
            return {{reply.left(static_cast<qsizetype>(size > 0 ? Next() % size : 0))}};
        default:
            return {{reply}};
        }
    }

private:
    static std::vector<QByteArray> ByteByByte(const QByteArray& reply) {
        std::vector<QByteArray> pieces;
        for (char b : reply)
            pieces.emplace_back(1, b);
        return pieces;
    }

    const uint8_t* p_;
    size_t left_;
};
