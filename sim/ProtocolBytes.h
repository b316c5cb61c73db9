// The bytes the simulated boot loader and base card understand, under the names the
// programmer uses for them. Kept apart from the programmer's own table on purpose: the card
// is the other side of the line, and a wrong value cannot then hide on both sides at once.
#pragma once

#include <cstdint>

constexpr uint8_t kSync = 0x00;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kPrepare = 0x13;
constexpr uint8_t kInterrogate = 0x14;
constexpr uint8_t kUnknownSubSystem = 0x15;
constexpr uint8_t kNotCommissioned = 0x16;
constexpr uint8_t kBaseRequest = 0x32;
constexpr uint8_t kSubSystemList = 0x33;
constexpr uint8_t kMoveOn = 0xC8;
constexpr uint8_t kProgramPage = 0x41;
constexpr uint8_t kReadStatus = 0x70;
constexpr uint8_t kEraseAll = 0xA7;
constexpr uint8_t kEraseConfirm = 0xD0;
constexpr uint8_t kBaud9600 = 0xB0; // 0xB0 .. 0xB3: 9600, 19200, 38400, 57600 bit/s
constexpr uint8_t kBaud57600 = 0xB3;
constexpr uint8_t kIdCheck = 0xF5;
constexpr uint8_t kReadVersion = 0xFB;
constexpr uint8_t kReadCheckData = 0xFD;
constexpr uint8_t kReadPage = 0xFF;
