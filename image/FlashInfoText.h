// The rows of the flash programming properties as text, the same for the window's dialog and
// the command line program: label and value of each row for one product record.
#pragma once

#include <array>

#include <QString>

#include "image/ProductInfo.h"

constexpr int kFlashInfoRowCount = 12;

// "$" first "..." "$" last, at least five upper-case hex digits with one leading zero dropped.
QString SkipAreaRangeText(const TSkipArea& area);

extern const std::array<const char*, kFlashInfoRowCount> FlashInfoLabels;
// The rows' values: check boxes as "Yes"/"No", numbers in decimal, unused ranges empty.
std::array<QString, kFlashInfoRowCount> FlashInfoValues(const ProductInfo& record);
