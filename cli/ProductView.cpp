#include "cli/ProductView.h"

#include "image/FlashInfoText.h"

namespace {

QString CalibHex(const ProductInfo& r) {
    QString text;
    for (int i = 0; i < r.calibLength && i < kCalibMax; ++i)
        text += QStringLiteral("%1").arg(r.calibData[static_cast<size_t>(i)], 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

} // namespace

QJsonObject FlashInfoJson(const ProductInfo& record) {
    static const char* const keys[kFlashInfoRowCount] = {
        "guard_bytes",  "product_code", "checksum",     "flash_aware", "pcb_no",      "soft_version",
        "qty_skip_areas", "skip_area_1", "skip_area_2", "skip_area_3", "skip1_calib", "calib_checksum"};
    const auto values = FlashInfoValues(record);
    QJsonObject o;
    for (int i = 0; i < kFlashInfoRowCount; ++i)
        o.insert(QLatin1String(keys[i]), values[static_cast<size_t>(i)]);
    o.insert("calib_data", CalibHex(record));
    return o;
}

QString FlashInfoTable(const ProductInfo& fileInfo, const ProductInfo& chipInfo) {
    const auto file = FlashInfoValues(fileInfo);
    const auto chip = FlashInfoValues(chipInfo);
    const auto row = [](const QString& label, const QString& a, const QString& b) {
        return QStringLiteral("%1 %2 %3\n").arg(label, -28).arg(a, -24).arg(b);
    };
    QString table = row(QString(), QStringLiteral("File"), QStringLiteral("Chip"));
    for (int i = 0; i < kFlashInfoRowCount; ++i)
        table += row(QString::fromLatin1(FlashInfoLabels[static_cast<size_t>(i)]), file[static_cast<size_t>(i)],
                     chip[static_cast<size_t>(i)]);
    table += row(QStringLiteral("Calibration Data"), CalibHex(fileInfo), CalibHex(chipInfo));
    return table;
}
