// The card's flash: 1 MiB, address A at offset A, erased to 0xFF; preloaded from a file and
// written out at the end of the session.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

using TSimFlash = std::vector<uint8_t>;

TSimFlash BlankFlash();
// A raw image of at most 1 MiB, placed from address 0.
bool LoadRawFlash(const QString& path, TSimFlash& flash, QString& error);
bool SaveFlash(const QString& path, const TSimFlash& flash, QString& error);
