// Writes an image as Intel HEX the way common tools do (16 data bytes a record, extended
// linear address records, erased runs left out). The programmer itself never writes firmware
// files; the example generator and the tests do.
#pragma once

#include <QByteArray>

#include "image/ProgramImage.h"

// Records for the used bytes of image.bytes in first..last (inclusive), then the EOF record.
QByteArray WriteIntelHex(const ProgramImage& image, int first = 0, int last = kImageSize - 1);
// One record line (without line end) with its checksum.
QByteArray HexRecord(uint8_t type, uint16_t offset, const QByteArray& data);
