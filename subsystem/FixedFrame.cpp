/*
 * Builds the requests of the fixed-frame protocol in a 256-byte buffer and checks the replies
 * against fixed layouts. Each Build function assembles a body and passes it to Frame. Frame
 * appends the length and the XOR checksum, wraps the result in FD 31 .. FD 39 and stuffs each
 * inner 0xFD. FixedReplyOk goes through a reply position by position after an optional leading
 * 0xFF. Negative layout entries stand for an unchecked byte, a recomputed checksum or the
 * acknowledged offset.
 */
#include "subsystem/FixedFrame.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t kMark = 0xFD;
constexpr uint8_t kStart = 0x31;
constexpr uint8_t kEnd = 0x39;
constexpr uint8_t kRequestWord = 0x1A;

// This must equal the checksum Frame computes for BuildFixedPassword's body: 0x05 is the password
// length, and the final 0x1A is the body length of 26 bytes (8 + 10 + 8).
constexpr uint8_t PasswordFrameChecksum() {
    // The password request's fixed words and its length byte, then the password.
    uint8_t x = kRequestWord ^ 0x11 ^ 0x05 ^ 0x2E ^ 0x01 ^ 0x1A;
    for (uint8_t b : kFixedFramePassword)
        x ^= b;
    return x;
}
static_assert(PasswordFrameChecksum() != kMark &&
                  std::none_of(kFixedFramePassword.begin(), kFixedFramePassword.end(),
                               [](uint8_t b) { return b == kMark; }),
              "the password request must not need stuffing");

// Reply layouts by position; every position not named holds 0x00.
constexpr int16_t kAny = -1;    // any value
constexpr int16_t kXor = -2;    // XOR of positions 2 up to the one before
constexpr int16_t kOffLow = -3; // the acknowledged block's offset
constexpr int16_t kOffHigh = -4;

// Each layout covers a whole reply, from FD 31 to FD 39, and its size is the reply length that
// FixedReplyOk requires.
constexpr std::array<int16_t, 20> kVersionReply = {0xFD, 0x31, 0x2E, 0, 0x1D, 0, 0x03, 0,    kAny, 0,
                                                   kAny, 0,    kAny, 0, 0,    0, 0x0E, kXor, 0xFD, 0x39};
constexpr std::array<int16_t, 16> kPasswordReply = {0xFD, 0x31, 0x2E, 0, 0x02, 0,    0x01, 0,
                                                    0x03, 0,    0,    0, 0x0A, 0x24, 0xFD, 0x39};
constexpr std::array<int16_t, 16> kBlockAckReply = {0xFD,    0x31,     0x1D, 0, 0x01, 0,    0x01, 0,
                                                    kOffLow, kOffHigh, 0,    0, 0x0A, kXor, 0xFD, 0x39};
constexpr std::array<int16_t, 14> kFlashReply = {0xFD, 0x31, 0x1B, 0,    0x07, 0,    0,
                                                 0,    0,    0,    0x08, 0x14, 0xFD, 0x39};

std::span<const int16_t> Layout(TFixedReply kind) {
    switch (kind) {
    case TFixedReply::Version:
        return kVersionReply;
    case TFixedReply::Password:
        return kPasswordReply;
    case TFixedReply::BlockAck:
        return kBlockAckReply;
    case TFixedReply::Flash:
        break;
    }
    return kFlashReply;
}

uint8_t Low(int v) {
    return static_cast<uint8_t>(v & 0xFF);
}

uint8_t High(int v) {
    return static_cast<uint8_t>((v >> 8) & 0xFF);
}

// FD 31, the body, its length, the XOR of body and length, FD 39, with every 0xFD between the
// two pairs stuffed. The frame length, or 0 (tx cleared) when it does not fit.
int Frame(TFixedFrameBuf& tx, std::vector<uint8_t> body) {
    // The length byte counts the body before it, and the checksum then covers the body and the
    // length. For the 10-byte detect body, the length is 0x0A and the XOR runs over 11 bytes.
    body.push_back(static_cast<uint8_t>(body.size()));
    body.push_back(XorChecksum(body, 0, static_cast<int>(body.size()) - 1));
    tx.fill(0);
    size_t n = 0;
    // put counts every byte, even past the end of the buffer, so n ends as the full stuffed length
    // and the size test below can see an overflow.
    const auto put = [&tx, &n](uint8_t b) {
        if (n < tx.size())
            tx[n] = b;
        ++n;
    };
    put(kMark);
    put(kStart);
    for (uint8_t b : body) {
        put(b);
        if (b == kMark)
            put(0x00);
    }
    put(kMark);
    put(kEnd);
    // A block body is 14 + 180 + 2 = 196 bytes; with the length, the checksum and the four marker
    // bytes that makes 202, so at most 53 stuffing bytes still fit.
    if (n > static_cast<size_t>(kMaxFixedFrame)) {
        tx.fill(0);
        return 0;
    }
    return static_cast<int>(n);
}

} // namespace

uint8_t XorChecksum(std::span<const uint8_t> buf, int first, int last) {
    uint8_t x = 0;
    for (int i = first; i <= last; ++i)
        x ^= buf[static_cast<size_t>(i)];
    return x;
}

int BuildFixedDetect(TFixedFrameBuf& tx) {
    return Frame(tx, {kRequestWord, 0, 0x2E, 0, 0x1C, 0, 0, 0, 0, 0});
}

int BuildFixedPassword(TFixedFrameBuf& tx) {
    std::vector<uint8_t> body = {
        kRequestWord, 0, 0x11, 0, 0, 0, static_cast<uint8_t>(kFixedFramePassword.size()), 0};
    for (uint8_t b : kFixedFramePassword)
        body.insert(body.end(), {b, 0});
    body.insert(body.end(), {0x2E, 0, 0x01, 0, 0, 0, 0, 0});
    return Frame(tx, std::move(body));
}

int BuildFixedBlock(TFixedFrameBuf& tx, std::span<const uint8_t, kFixedBlockData> data, uint16_t offset) {
    // 0x5D words from byte 10 to the end of the data, 0x5A (kFixedWordsPerBlock) of them data.
    std::vector<uint8_t> body = {
        kRequestWord, 0, 0x1D, 0, 0, 0, 0x5D, 0, 0, 0, Low(offset), High(offset), kFixedWordsPerBlock, 0};
    body.insert(body.end(), data.begin(), data.end());
    body.insert(body.end(), {0, 0});
    return Frame(tx, std::move(body));
}

int BuildFixedFlash(TFixedFrameBuf& tx, int blocksSent) {
    // For 10 blocks this is 900 words, 0x0384, sent low byte first.
    const int words = blocksSent * kFixedWordsPerBlock;
    return Frame(tx,
                 {kRequestWord, 0,           0x1D, 0,    0x02, 0,    0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  Low(words),   High(words), 0x15, 0xC7, 0x1B, 0x1B, 0,    0});
}

int FixedReplyLength(TFixedReply kind) {
    return static_cast<int>(Layout(kind).size());
}

int FixedReplyLead(const TFixedFrameBuf& rx, int count) {
    return count >= 1 && rx[0] == 0xFF ? 1 : 0;
}

bool FixedReplyOk(TFixedReply kind, const TFixedFrameBuf& rx, int count, int prevOffset, uint8_t& version) {
    const int o = FixedReplyLead(rx, count);
    const std::span<const int16_t> layout = Layout(kind);
    // A reply shorter than its layout plus the lead is judged false, not waited for.
    if (count < o + static_cast<int>(layout.size()))
        return false;
    const auto at = [&rx, o](size_t i) { return rx[static_cast<size_t>(o) + i]; };
    for (size_t i = 0; i < layout.size(); ++i) {
        int expected = layout[i];
        // The checksum is recomputed from the received bytes after the lead, from position 2 (just
        // past FD 31) up to the byte before this one, so it matches how Frame builds it.
        if (expected == kXor)
            expected = XorChecksum(std::span(rx).subspan(static_cast<size_t>(o)), 2, static_cast<int>(i) - 1);
        else if (expected == kOffLow)
            expected = Low(prevOffset);
        else if (expected == kOffHigh)
            expected = High(prevOffset);
        if (expected != kAny && at(i) != expected)
            return false;
    }
    // Position 12 is a kAny byte, and it is taken as the version only after the whole frame has
    // matched.
    if (kind == TFixedReply::Version)
        version = at(12);
    return true;
}
