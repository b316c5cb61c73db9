// Builds firmware images with a correct product information block and checksums: the
// bundled examples and the tests' fixtures come from here.
#pragma once

#include <vector>

#include <QString>

#include "image/ProductInfo.h"
#include "image/ProgramImage.h"

struct TExampleSpec {
    QString fileName;
    int firstAddress = 0; // where the program (and its product block) starts
    int lastAddress = 0;  // last program byte filled with data
    uint8_t productCode = 0;
    int pcbNo = 0;
    uint8_t programMode = 0;
    bool verifyVariant = false;
    bool usbInterface = true;
    uint8_t versionMajor = 1;
    uint8_t versionMinor = 0;
    std::vector<TSkipArea> skipAreas; // the first is the calibration area when calibLength > 0
    int calibLength = 0;              // 2..32 with a calibration area, else 0
    TIdCode idCode{};
    uint32_t seed = 1;
};

// A controller program of pages whole pages from firstAddress (the 256 KiB layout unless
// given), product 11 on PCB 1022 with the bundled examples' ID code; a test sets what it checks.
TExampleSpec ControllerExample(int pages, int firstAddress = 0xC0000);
// A sub-system program from 0x80000 with its last byte at lastAddress: the bundled sub-system
// example's product 60 on PCB 1099, version 1.3.
TExampleSpec SubSystemExample(int lastAddress);

// The image with data, product block, ID code, calibration and both checksums in place.
ProgramImage BuildExampleImage(const TExampleSpec& example);
// The same product in an older build, with other program data: the flash of a card in for
// service, which shows every page a run leaves unwritten.
std::vector<uint8_t> OlderBuildOf(TExampleSpec example);

// The examples bundled in examples/.
std::vector<TExampleSpec> BundledExamples();
