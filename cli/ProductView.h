// What the properties dialog shows after a chip read, for the terminal: File and Chip side
// by side, or as JSON.
#pragma once

#include <QJsonObject>
#include <QString>

#include "image/ProductInfo.h"

QJsonObject FlashInfoJson(const ProductInfo& record);
QString FlashInfoTable(const ProductInfo& fileInfo, const ProductInfo& chipInfo);
