/*
 * Renders a product record for the terminal, as a JSON object or as a table with File and Chip
 * columns side by side. Both take their row texts from FlashInfoValues, so the table and the JSON
 * show the same formatted texts; the other JSON fields come from the record as stored. Calibration
 * data is added to both as upper-case hex.
 */
#include "cli/ProductView.h"

#include "image/Checksums.h"
#include "image/FlashInfoText.h"

namespace {

// Two zero-padded hex digits a byte, at most kCalibMax bytes even when calibLength is larger; a
// zero or negative length gives an empty text. Example: bytes 0x0A and 0xFF give "0AFF".
QString CalibHex(const ProductInfo& r) {
    QString text;
    for (int i = 0; i < r.calibLength && i < kCalibMax; ++i)
        text += QStringLiteral("%1").arg(r.calibData[static_cast<size_t>(i)], 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

} // namespace

QJsonObject FlashInfoJson(const ProductInfo& r) {
    const auto rows = FlashInfoValues(r);
    // calib_checksum is JSON null unless skip1Calib is set.
    QJsonObject o{
        {"guard_bytes", r.guardBytes},
        {"product_code", r.productCode},
        {"checksum", static_cast<qint64>(r.checksum)},
        {"flash_aware", r.flashAware},
        {"pcb_no", r.pcbNo},
        {"soft_version", rows[5]},
        {"qty_skip_areas", r.qtySkipAreas},
        {"skip_area_1", rows[7]},
        {"skip_area_2", rows[8]},
        {"skip_area_3", rows[9]},
        {"skip1_calib", r.skip1Calib},
        {"calib_checksum", r.skip1Calib ? QJsonValue(StoredCalibChecksum(r)) : QJsonValue()},
        {"calib_data", CalibHex(r)},
    };
    return o;
}

QString FlashInfoTable(const ProductInfo& fileInfo, const ProductInfo& chipInfo) {
    const auto file = FlashInfoValues(fileInfo);
    const auto chip = FlashInfoValues(chipInfo);
    const auto row = [](const QString& label, const QString& a, const QString& b) {
        // Negative widths left-justify: the label is padded to 28 characters and the File column
        // to 24, so the Chip column lines up.
        return QStringLiteral("%1 %2 %3\n").arg(label, -28).arg(a, -24).arg(b);
    };
    QString table = row(QString(), QStringLiteral("File"), QStringLiteral("Chip"));
    for (int i = 0; i < kFlashInfoRowCount; ++i)
        table += row(QString::fromLatin1(FlashInfoLabels[static_cast<size_t>(i)]), file[static_cast<size_t>(i)],
                     chip[static_cast<size_t>(i)]);
    table += row(QStringLiteral("Calibration Data"), CalibHex(fileInfo), CalibHex(chipInfo));
    return table;
}
