// A simulator started for one test, with the test's raw end of the line already open.
#pragma once

#include "image/ProgramImage.h"
#include "tests/support/SimProcess.h"
#include "tests/unit/sim/RawPort.h"

#include <gtest/gtest.h>

// "80 0C" -> the two bytes.
inline QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QByteArray Le16(int value) {
    return QByteArray(1, static_cast<char>(value & 0xFF)) +
           QByteArray(1, static_cast<char>((value >> 8) & 0xFF));
}

class TSimSession {
public:
    TSimProcess sim;
    TRawPort port;

    // Starts flashsim with args and opens the line at baud.
    bool Start(const QStringList& args, int baud) {
        return sim.Start(args) && port.Open(sim.SlavePath(), baud);
    }
    QByteArray Ask(const QByteArray& command, int replyLength) {
        port.Write(command);
        return port.Read(replyLength);
    }
    // A reply frame: everything up to and including the first end marker 0xFF.
    QByteArray ReadReplyFrame() {
        QByteArray frame;
        while (!frame.endsWith('\xFF')) {
            const QByteArray byte = port.Read(1);
            if (byte.isEmpty())
                break;
            frame += byte;
        }
        return frame;
    }
    // Closes the line, which ends the session, and returns the flash the card kept.
    QByteArray End() {
        port.Close();
        EXPECT_EQ(sim.WaitForExit(), 0);
        return sim.Flash();
    }
};

// A blank 1 MiB flash with the ID code id at the 0xFFF00 vector page.
inline std::vector<uint8_t> FlashWithId(const TIdCode& id) {
    std::vector<uint8_t> flash(kImageSize, 0xFF);
    for (int i = 0; i < kIdCodeLength; ++i)
        flash[static_cast<size_t>(0xFFF00 + kIdCodeOffsets[i])] = id[i];
    return flash;
}

inline QByteArray IdCheck(const TIdCode& id) {
    return Hex("F5 DF FF 0F 07") + QByteArray(reinterpret_cast<const char*>(id.data()), kIdCodeLength);
}
