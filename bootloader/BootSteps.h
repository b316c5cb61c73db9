// The boot loader's protocol as data: the numbered, named steps with what each awaits, the
// pause before it and the response time it allows, the baud-rate commands, and the page
// addressing shared by every page command.
#pragma once

#include <array>
#include <cstdint>

#include <QByteArray>

#include "image/ProgramImage.h"

enum BootStep : uint8_t {
    stInterrogateBaseCard = 0,
    stInitViaBaseCard = 1,
    stSetPeripheralBootMode = 2,
    stInitComms = 3,
    stSyncBytes = 4,
    stSyncCheck = 5,
    stSetBaudRate = 6,
    stReadBootVersion = 7,
    stClearStatus = 8,
    stIdCheck = 9,
    stIdCheckStatus = 10,
    stProductCodeCheck = 11,
    stReadCalibration = 12,
    stEraseChip = 13,
    stCheckErased = 14,
    stProgramPage = 15,
    stCheckProgramStatus = 16,
    stReadVerify = 17,
    stReadCheckData = 18,
};

constexpr int kStepCount = 19;

struct TStepRow {
    bool show;       // the name goes into the status text when the step is sent
    const char* name;
    int replyLength; // reply bytes awaited; 0 = none (step 0 awaits a framed reply instead)
    int pauseMs;     // before the command is written
    int timerMs;     // response time the step sets before sending; 0 = leave it as it is
};

extern const std::array<TStepRow, kStepCount> StepTable;

// The row of step, or null for a number without one.
const TStepRow* StepRow(int step);

struct TBaudRow {
    int32_t rate;
    uint8_t command;
};

extern const std::array<TBaudRow, 4> BaudTable;

constexpr int kDefaultResponseMs = 10000;
constexpr int kDrainSettleMs = 30;     // after every drained command that awaits no reply
constexpr int kBootModeSettleMs = 1000; // after the base card has put the slave into boot mode
constexpr int kSyncByteCount = 16;

// The bytes the boot loader and the base card understand, one name a byte. The simulator
// names its own copy on purpose: a wrong value here cannot then hide behind the same value there.
constexpr uint8_t kSync = 0x00;             // a synchronisation byte, sent sixteen times
constexpr uint8_t kAck = 0x06;              // the slave into boot mode, and the base card's yes
constexpr uint8_t kPrepare = 0x13;          // base card: ready the chosen sub-system
constexpr uint8_t kInterrogate = 0x14;      // base card: which sub-systems are there; tags its list
constexpr uint8_t kNotCommissioned = 0x16;  // base card: the panel is not in commission mode
constexpr uint8_t kBaseRequest = 0x32;      // packet type of a request to the base card
constexpr uint8_t kSubSystemList = 0x33;    // packet type of the base card's list
constexpr uint8_t kMoveOn = 0xC8;           // packet type: no list, go on
constexpr uint8_t kProgramPage = 0x41;      // then the page address and 256 bytes
constexpr uint8_t kReadStatus = 0x70;       // answered with SRD and SRD1
constexpr uint8_t kEraseAll = 0xA7;         // followed by kEraseConfirm
constexpr uint8_t kEraseConfirm = 0xD0;
constexpr uint8_t kIdCheck = 0xF5;          // then a three-byte address, a length and the code
constexpr uint8_t kReadVersion = 0xFB;      // answered with eight characters
constexpr uint8_t kReadCheckData = 0xFD;    // answered with the last page's check value
constexpr uint8_t kReadPage = 0xFF;         // then the page address; answered with 256 bytes
// The ID check's address, low byte first (the bank byte follows): the ID code's place.
constexpr uint8_t kIdAddressLow = 0xDF;
constexpr uint8_t kIdAddressMid = 0xFF;

// Status register bits (SRD first, then SRD1).
constexpr uint8_t kSrdReadyMask = 0xB8;
constexpr uint8_t kSrdReady = 0x80;
constexpr uint8_t kSrdProgramError = 0x10;
constexpr uint8_t kSrd1IdVerified = 0x0C;

// A page command's address bytes: bits 8-15, then bits 16-23.
QByteArray PageAddressBytes(int32_t pageAddress);
// The first flash page of the layout, where the chip keeps its product information.
int32_t FirstFlashPage(MemoryLayout layout);
// The high address byte of the ID check command (the vector page's bank).
uint8_t IdCheckBank(MemoryLayout layout);
