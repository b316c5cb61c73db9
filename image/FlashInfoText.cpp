/*
 * Turns a product record into the twelve rows of text shown by the properties dialog: a fixed
 * label per row and a value string, with skip ranges written as hex address pairs.
 */
#include "image/FlashInfoText.h"

#include "image/Checksums.h"

const std::array<const char*, kFlashInfoRowCount> FlashInfoLabels = {
    "Guard Bytes Found", "Product Code",      "Checksum",          "PC Flash Aware",
    "PCB No",            "S/W Version",       "Qty CRC Skip Area", "Skip Area 1 Range",
    "Skip Area 2 Range", "Skip Area 3 Range", "Skip Area 1 =  Calibration", "Calibration Checksum",
};

QString SkipAreaRangeText(const TSkipArea& area) {
    const auto address = [](int32_t value) {
        // An address becomes unsigned hex of at least five digits with one leading zero removed:
        // 0x1F00 gives "01F00" and then "1F00", while 0x12345 stays "12345".
        QString text = QString::number(static_cast<uint32_t>(value), 16).toUpper().rightJustified(5, QLatin1Char('0'));
        if (text.startsWith(QLatin1Char('0')))
            text.remove(0, 1);
        return text;
    };
    return QStringLiteral("$") + address(area.first) + QStringLiteral("...$") + address(area.last);
}

std::array<QString, kFlashInfoRowCount> FlashInfoValues(const ProductInfo& r) {
    const auto yesNo = [](bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); };
    std::array<QString, kFlashInfoRowCount> v;
    v[0] = yesNo(r.guardBytes);
    v[1] = QString::number(r.productCode);
    v[2] = QString::number(r.checksum);
    v[3] = yesNo(r.flashAware);
    v[4] = QString::number(r.pcbNo);
    v[5] = QStringLiteral("%1.%2").arg(r.softVersionMajor).arg(r.softVersionMinor);
    v[6] = QString::number(r.qtySkipAreas);
    // Rows 7 to 9 are filled only for the areas in use; the others stay empty.
    for (int i = 0; i < kMaxSkipAreas && i < r.qtySkipAreas; ++i)
        v[static_cast<size_t>(7 + i)] = SkipAreaRangeText(r.skipAreas[static_cast<size_t>(i)]);
    v[10] = yesNo(r.skip1Calib);
    // The calibration checksum row stays empty unless skip area 1 is calibration.
    if (r.skip1Calib)
        v[11] = QString::number(StoredCalibChecksum(r));
    return v;
}
