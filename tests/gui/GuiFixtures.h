// Firmware files for the window tests, written into a temporary folder: a small clean image
// with a calibration area, and the same image with a wrong file or calibration checksum.
#pragma once

#include "image/ProductInfo.h"
#include "tools/ExampleImages.h"

#include <QString>
#include <QTemporaryDir>

enum class TFixtureFault { None, FileChecksum, CalibChecksum };

// A 16K-layout program for PCB 1016 with a 32-byte calibration area at 0x0FE00.
TExampleSpec SmallSpec();
QString WriteFixture(const QTemporaryDir& dir, const QString& name,
                     TFixtureFault fault = TFixtureFault::None);
