// A boot loader (and a base card in front of it) for the engine's unit tests: a port that
// answers each command the engine writes, with scripted status and check-data answers.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>

#include "image/ProgramImage.h"
#include "subsystem/Crc_CCITT.h"
#include "subsystem/packet.h"
#include "tests/support/CommsFakes.h"

class TFakeBootCard : public TFakePort {
public:
    std::vector<uint8_t> flash = std::vector<uint8_t>(kImageSize, 0xFF);
    TIdCode idCode{};
    std::deque<QByteArray> statusAnswers; // replaces the next status answers, in order
    int checkMismatches = 0;
    QByteArray interrogationReply;        // a framed reply to the base card's interrogation
    uint8_t prepareAnswer = 0x06;
    std::vector<QByteArray> writes;       // every write, in order
    std::function<void(const QByteArray&)> onWrite;

    void PutString(const QByteArray& bytes) override {
        TFakePort::PutString(bytes);
        if (!open)
            return;
        writes.push_back(bytes);
        if (onWrite)
            onWrite(bytes);
        Answer(bytes);
    }

    // A reply frame as the base card sends it.
    static QByteArray ReplyFrame(uint8_t type, const QByteArray& payload) {
        QByteArray frame = BuildPacket(type, 0, payload);
        frame[0] = char(kReplyStart);
        frame[frame.size() - 1] = char(kReplyEnd);
        return frame;
    }

private:
    void Reply(const QByteArray& bytes) { Inject(bytes); }
    static uint8_t At(const QByteArray& b, int i) { return static_cast<uint8_t>(b[i]); }

    void Answer(const QByteArray& b) {
        if (programAddress_) {
            const int a = *programAddress_;
            programAddress_.reset();
            checkData_ = 0;
            for (int i = 0; i < b.size() && i < kPageSize; ++i) {
                flash[static_cast<size_t>(a + i)] &= At(b, i);
                UpdateCrc(checkData_, At(b, i));
            }
            return;
        }
        const uint8_t c = At(b, 0);
        if (c == kRequestStart && b.size() > 5) { // a framed request to the base card
            if (At(b, 4) == 0x14)
                Reply(interrogationReply);
            else
                Reply(QByteArray(1, char(prepareAnswer)));
        } else if (c == 0x06) {
            Reply(QByteArray(1, char(0x06)));
        } else if (c >= 0xB0 && c <= 0xB3) {
            Reply(b.left(1));
        } else if (c == 0xFB) {
            Reply("VER.1.00");
        } else if (c == 0xF5) {
            idVerified_ = b.mid(5) == QByteArray(reinterpret_cast<const char*>(idCode.data()), kIdCodeLength);
        } else if (c == 0x70) {
            if (!statusAnswers.empty()) {
                Reply(statusAnswers.front());
                statusAnswers.pop_front();
            } else {
                Reply(QByteArray::fromHex(idVerified_ ? "800C" : "8004"));
            }
        } else if (c == 0xFF && b.size() == 3) {
            const int a = At(b, 1) << 8 | At(b, 2) << 16;
            Reply(QByteArray(reinterpret_cast<const char*>(flash.data() + a), kPageSize));
        } else if (c == 0x41 && b.size() == 3) {
            programAddress_ = At(b, 1) << 8 | At(b, 2) << 16;
        } else if (c == 0xA7) {
            std::fill(flash.begin(), flash.end(), uint8_t{0xFF});
        } else if (c == 0xFD) {
            const uint16_t value = checkMismatches-- > 0 ? uint16_t(~checkData_) : checkData_;
            Reply(QByteArray(1, char(value & 0xFF)) + QByteArray(1, char(value >> 8)));
        }
    }

    std::optional<int> programAddress_;
    uint16_t checkData_ = 0;
    bool idVerified_ = false;
};
