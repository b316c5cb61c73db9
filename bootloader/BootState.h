// The boot-loader protocol's state for one operation at a time: the step, the reply being
// collected, the page being programmed, the retry budget and the route.
#pragma once

#include <cstdint>

#include <QByteArray>

#include "bootloader/BootSteps.h"
#include "image/Compatibility.h"
#include "image/ProgramImage.h"

struct BootState {
    bool portReady = false;
    BootStep step = stInterrogateBaseCard;
    int32_t expectedLength = 0;
    bool awaitingReply = false;
    QByteArray replyText; // at most kMaxReplyText bytes
    TPage rxPage{};
    int32_t rxCount = 0;
    // Bytes of the current reply taken so far, uncapped: a reply is judged once, when this
    // reaches expectedLength, and later bytes are dropped.
    int32_t replyTaken = 0;
    TPage txPage{};
    int32_t pageAddress = 0;
    uint16_t checkValue = 0;
    int32_t syncCount = 0;
    int32_t retryCount = 0;
    bool retriesEnabled = true;
    bool errorPending = false;
    QByteArray packetRx;
    bool viaBaseCard = false;
    OperationKind operationKind = okProgram;
    CompatResult compatResult = crAbort;
    bool keepCalibration = false;
    bool bootPromptShown = false;
    bool bootPromptAborted = false;
};

constexpr int kMaxReplyText = 255;
constexpr int kMaxRetries = 10;
// Collected framed bytes beyond this are dropped; marker positions must fit a byte.
constexpr int kMaxPacketRx = 100;
