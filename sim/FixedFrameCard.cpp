/*
 * Reads framed requests for a card that answers detect, password, block and flash requests, and
 * builds its replies. OnByte undoes the FD stuffing and collects one frame at a time; Frame checks
 * length, XOR and the request word, then dispatches on the byte at index 4. Block and flash
 * requests are ignored until a password request has been accepted, and after that the card stays
 * unlocked.
 */
#include "sim/SubSystemCard.h"

namespace {

constexpr uint8_t kMark = 0xFD;
constexpr uint8_t kStart = 0x31;
constexpr uint8_t kEnd = 0x39;
constexpr int kMaxFrame = 300; // a block frame is 202 bytes once unstuffed
constexpr int kBlockData = 180;
constexpr int kBlockDataAt = 16;
constexpr uint8_t kFirmwareVersion = 3;

uint8_t Xor(const QByteArray& bytes, int first, int last) {
    uint8_t x = 0;
    for (int i = first; i <= last; ++i)
        x ^= static_cast<uint8_t>(bytes[i]);
    return x;
}

// FD 31, the body, its length, the XOR of body and length, FD 39. Replies are not stuffed:
// none of the card's replies holds an FD inside.
QByteArray FixedReply(QByteArray body) {
    QByteArray frame = Bytes({kMark, kStart}) + body;
    frame.append(static_cast<char>(body.size()));
    // The XOR runs from index 2, just after FD 31, through the length byte appended above.
    frame.append(static_cast<char>(Xor(frame, 2, static_cast<int>(frame.size()) - 1)));
    frame.append(static_cast<char>(kMark));
    frame.append(static_cast<char>(kEnd));
    return frame;
}

} // namespace

TFixedFrameCard::TFixedFrameCard(TSubSystemStore& store, TReplySink& sink, const TSubSystemSettings& settings)
    : store_(store), sink_(sink), settings_(settings) {}

void TFixedFrameCard::OnByte(uint8_t byte, TSimTime) {
    // After an FD the next byte decides: 31 always restarts, 00 adds a literal FD, 39 closes the
    // frame and hands it on unstuffed, anything else drops the frame in progress.
    if (marker_) {
        marker_ = false;
        if (byte == kStart) {
            frame_ = Bytes({kMark, kStart}); // a new start abandons a broken frame
        } else if (frame_.isEmpty()) {
            // not inside a frame
        } else if (byte == 0x00) {
            frame_.append(static_cast<char>(kMark)); // a stuffed FD
        } else if (byte == kEnd) {
            frame_.append(Bytes({kMark, kEnd}));
            Frame(frame_);
            frame_.clear();
        } else {
            frame_.clear();
        }
        return;
    }
    if (byte == kMark) {
        marker_ = true;
        return;
    }
    if (frame_.isEmpty())
        return;
    frame_.append(static_cast<char>(byte));
    // A frame that never ends is dropped here; later bytes are ignored until the next FD 31.
    if (frame_.size() > kMaxFrame)
        frame_.clear();
}

void TFixedFrameCard::Frame(const QByteArray& frame) {
    const int n = static_cast<int>(frame.size());
    const auto at = [&](int i) { return static_cast<uint8_t>(frame[i]); };
    // frame holds FD 31, body, length, XOR, FD 39, so the body is n - 6 bytes: a 202-byte block
    // frame must carry 196. A body over 255 bytes can never match the one-byte length.
    if (n < 8 || at(n - 4) != n - 6 || at(n - 3) != Xor(frame, 2, n - 4) || at(2) != 0x1A) {
        sink_.Note(QStringLiteral("fixed frame refused (length, checksum or request word)"));
        return;
    }
    if (at(4) == 0x2E) {
        sink_.Reply("detect", FixedReply(Bytes(
                                  {0x2E, 0, 0x1D, 0, 0x03, 0, 0x01, 0, 0x02, 0, kFirmwareVersion, 0, 0, 0})));
    } else if (at(4) == 0x11 && n >= 20) {
        // The five password bytes sit at every other index from 10 to 18; with no password set,
        // any five are accepted.
        const QByteArray given = Bytes({at(10), at(12), at(14), at(16), at(18)});
        const bool ok = settings_.password.isEmpty() || given == settings_.password;
        unlocked_ = unlocked_ || ok;
        if (!ok)
            sink_.Note(
                QStringLiteral("password %1 refused").arg(QString::fromLatin1(given.toHex(' ').toUpper())));
        sink_.Reply("password", FixedReply(Bytes({0x2E, 0, 0x02, 0, ok ? 0x01 : 0x00, 0, 0x03, 0, 0, 0})));
    } else if (!unlocked_) {
        sink_.Note(QStringLiteral("fixed frame ignored: no password given yet"));
    } else if (at(4) == 0x1D && at(6) == 0x00 && n >= kBlockDataAt + kBlockData + 6) {
        // Example: 0x40 and 0x01 at indices 12 and 13 give offset 0x140; data byte 0 then goes to
        // 0x141 and byte 1 to 0x140.
        const int offset = at(12) | at(13) << 8;
        if (offset >= TSubSystemStore::kAreaSize) {
            sink_.Note(QStringLiteral("block at offset %1 lies outside the program area").arg(offset));
            return;
        }
        // The blocks carry each 16-bit pair with its two bytes exchanged.
        for (int i = 0; i < kBlockData; ++i)
            store_.Write(offset + (i ^ 1), at(kBlockDataAt + i));
        // The reply repeats the two offset bytes and leaves after blockMs.
        sink_.Reply("block", FixedReply(Bytes({0x1D, 0, 0x01, 0, 0x01, 0, at(12), at(13), 0, 0})),
                    milliseconds(settings_.blockMs));
    } else if (at(4) == 0x1D && at(6) == 0x02) {
        store_.Commit();
        sink_.Reply("flash", FixedReply(Bytes({0x1B, 0, 0x07, 0, 0, 0, 0, 0})),
                    milliseconds(settings_.flashMs));
    } else {
        sink_.Note(
            QStringLiteral("fixed frame with request word %1 ignored").arg(at(4), 2, 16, QLatin1Char('0')));
    }
}
