/*
 * Holds the protocol's tables and the small address helpers that go with them. StepTable rows are
 * indexed by BootStep and read through StepRow. BaudTable pairs each rate with its command byte.
 * The helpers turn a page address into command bytes and a memory layout into its first flash page
 * and ID check bank byte.
 */
#include "bootloader/BootSteps.h"

// Row order must follow the BootStep numbering, because StepRow indexes by step value. For
// example, row 11 (stProductCodeCheck) awaits 256 bytes, a full page.
const std::array<TStepRow, kStepCount> StepTable = {{
    {true, "Interrogating base card ", 0, 0, 2000},
    {true, "Initialising via basecard", 1, 0, 10000},
    {true, "Set peripheral boot mode ", 1, 500, 0},
    {true, "Initialising communications ", 0, 20, 0},
    {false, "Initialisation stages 1 to 15 ", 0, 20, 0},
    {false, "Initialisation stage 16 ", 1, 20, 0},
    {true, "Set baud rate ", 1, 20, 0},
    {true, "Reading boot version ", 8, 20, 0},
    {true, "Clear Status ", 0, 0, 0},
    {true, "ID code check ", 0, 30, 0},
    {false, "ID code check status ", 2, 30, 0},
    {true, "Product code check ", 256, 20, 0},
    {true, "Read Calibration Data ", 0, 0, 0},
    {true, "Erase chip ...", 0, 20, 0},
    {false, "Check chip erased ", 2, 1000, 30000},
    {true, "Programming ", 0, 0, 0},
    {false, "Check program status ", 2, 2, 10000},
    {false, "Program read verify ", 256, 20, 0},
    {false, "Read program checksum ", 2, 2, 0},
}};

const std::array<TBaudRow, 4> BaudTable = {{{9600, 0xB0}, {19200, 0xB1}, {38400, 0xB2}, {57600, 0xB3}}};

const TStepRow* StepRow(int step) {
    // A step outside 0..18 gives null, which SendStep treats as nothing to send.
    return step >= 0 && step < kStepCount ? &StepTable[static_cast<size_t>(step)] : nullptr;
}

// Bits 0-7 are not sent; for example, 0xA0000 gives 0x00 then 0x0A.
QByteArray PageAddressBytes(int32_t pageAddress) {
    QByteArray bytes;
    bytes.append(static_cast<char>((pageAddress >> 8) & 0xFF));
    bytes.append(static_cast<char>((pageAddress >> 16) & 0xFF));
    return bytes;
}

int32_t FirstFlashPage(MemoryLayout layout) {
    switch (layout) {
    case mlFlash256K:
        return 0xC0000;
    case mlFlash384K:
        return 0xA0000;
    case mlFlash512K:
        return 0x80000;
    default:
        // Any layout not listed, small ones included, starts at 0x0C000.
        return 0x0C000;
    }
}

uint8_t IdCheckBank(MemoryLayout layout) {
    // The three large flash layouts use bank 0x0F; every other layout uses 0x00.
    return layout == mlFlash256K || layout == mlFlash512K || layout == mlFlash384K ? 0x0F : 0x00;
}
