// flashprog-cli info: loads and analyses a firmware file as the window does and prints what
// an engineer needs to judge it.
#include <cstdio>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/CommandLine.h"
#include "cli/Commands.h"
#include "cli/TerminalUi.h"
#include "image/Checksums.h"
#include "image/ProgramFile.h"
#include "operator/LoadReport.h"

namespace {

// The digits are padded with zeros and upper-cased after the prefix: value 0x1F00 with 5 digits
// gives "0x01F00".
QString Hex(uint32_t value, int digits) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Each byte becomes two upper-case digits; bytes 0x0A, 0x1B give "0A1B" with an empty separator or
// "0A 1B" with a space.
QString HexBytes(const uint8_t* data, int length, const QString& separator) {
    QStringList parts;
    for (int i = 0; i < length; ++i)
        parts << QStringLiteral("%1").arg(data[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(separator);
}

QJsonObject ProductJson(const ProductInfo& p) {
    QJsonArray areas;
    // The count is capped at both the stored quantity and the array size, so a larger stored
    // quantity never indexes past the table.
    for (int i = 0; i < p.qtySkipAreas && i < kMaxSkipAreas; ++i)
        areas.append(QJsonArray{p.skipAreas[i].first, p.skipAreas[i].last});
    return QJsonObject{
        {"guard_bytes", p.guardBytes},
        {"product_code", p.productCode},
        {"pcb_no", p.pcbNo},
        {"soft_version", QStringLiteral("%1.%2").arg(p.softVersionMajor).arg(p.softVersionMinor)},
        {"program_mode", p.programMode},
        {"flash_aware", p.flashAware},
        {"product_code_waived", p.productCodeWaived},
        {"verify_variant", p.verifyVariant},
        {"rs232_interface", p.rs232Interface},
        {"usb_interface", p.usbInterface},
        {"skip1_calib", p.skip1Calib},
        {"qty_skip_areas", p.qtySkipAreas},
        {"skip_areas", areas},
        {"calib_length", p.calibLength},
        {"calib_data", HexBytes(p.calibData.data(), p.calibLength, QString())},
        {"checksum", static_cast<qint64>(p.checksum)},
    };
}

// Holds references only, so it must not outlive the file, the load result and the UI it was built
// from, all locals of RunInfo.
struct TInfoReport {
    const TProgramFile& file;
    const TLoadResult& loaded;
    const TTerminalUi& ui;
    bool analysed; // the layout was classified and the product block read

    // The first thing the operator was told about the load, else the status's own report.
    QString Message() const {
        // The first load message is preferred, because it is what the operator was shown; the
        // status text is the fallback.
        if (!loaded.messages.isEmpty())
            return loaded.messages.first().text;
        return LoadStatusReport(loaded.status);
    }
    QStringList Warnings() const {
        QStringList w;
        // The flag is shown whatever the load status, so the warning also appears beside a failed
        // load.
        if (file.image.nonZeroSegmentRecord)
            w << QStringLiteral("the file holds extended segment address records with a non-zero segment; "
                                "they are ignored, so its data may not lie where its author meant");
        return w;
    }
};

// Every key is present in each report; "message" is empty only for a load with an OK status and no
// area errors.
QJsonObject ReportJson(const TInfoReport& r) {
    const TProgramFile& f = r.file;
    const ProgramImage& img = f.image;
    QJsonObject o{
        {"file", img.fileName},
        {"status", LoadStatusName(img.status)},
        {"status_code", img.status},
        {"message", img.status == lsOk && f.fileInfo.areaErrors == 0 ? QString() : r.Message()},
        {"messages", QJsonArray::fromStringList(r.ui.messages)},
        {"warnings", QJsonArray::fromStringList(r.Warnings())},
        {"programming_offered", f.programmingActionsOn},
    };
    // Every key is always there; what a failed load never reached is null.
    const auto known = [&](const QJsonValue& v) { return r.analysed ? v : QJsonValue(); };
    // Each of these keys becomes null when the layout was never classified, so a reader can tell
    // unknown from zero.
    o.insert("layout", known(MemoryLayoutName(img.layout)));
    o.insert("start", known(img.range.start));
    o.insert("top", known(img.range.top));
    o.insert("used_pages", known(f.UsedPages()));
    o.insert("stored_checksum", known(static_cast<qint64>(f.fileInfo.checksum)));
    o.insert("computed_checksum", known(static_cast<qint64>(f.computedFileChecksum)));
    o.insert("stored_calib_checksum", known(StoredCalibChecksum(f.fileInfo)));
    o.insert("computed_calib_checksum", known(static_cast<qint64>(ComputeCalibChecksum(f.fileInfo))));
    o.insert("id_code", known(HexBytes(f.idCodeInUse.data(), kIdCodeLength, QString())));
    o.insert("area_errors", known(f.fileInfo.areaErrors));
    o.insert("product", known(ProductJson(f.fileInfo)));
    return o;
}

// Labels get a colon and are padded to 22 columns, so every value starts in the same column.
void PrintText(const TInfoReport& r) {
    const TProgramFile& f = r.file;
    const ProgramImage& img = f.image;
    const ProductInfo& p = f.fileInfo;
    auto line = [](const QString& label, const QString& value) {
        std::printf("%-22s %s\n", qPrintable(label + QLatin1Char(':')), qPrintable(value));
    };
    line(QStringLiteral("File"), img.fileName);
    QString result = QString::fromLatin1(LoadStatusName(img.status));
    // The message is appended under the same condition that fills the JSON "message" key.
    if (img.status != lsOk || p.areaErrors != 0)
        result += QStringLiteral(" - ") + r.Message();
    line(QStringLiteral("Load result"), result);
    for (const QString& w : r.Warnings())
        line(QStringLiteral("Warning"), w);
    if (r.analysed) {
        line(QStringLiteral("Layout"), QString::fromLatin1(MemoryLayoutName(img.layout)));
        line(QStringLiteral("Start / top"), Hex(img.range.start, 5) + QStringLiteral(" / ") + Hex(img.range.top, 5));
        line(QStringLiteral("Used pages"), QString::number(f.UsedPages()));
        line(QStringLiteral("Guard bytes"), p.guardBytes ? QStringLiteral("found") : QStringLiteral("missing"));
        line(QStringLiteral("Product code"), QString::number(p.productCode));
        line(QStringLiteral("PCB number"), QString::number(p.pcbNo));
        line(QStringLiteral("Software version"), QStringLiteral("%1.%2").arg(p.softVersionMajor).arg(p.softVersionMinor));
        line(QStringLiteral("Program mode"), QString::number(p.programMode));
        QStringList flags;
        auto flag = [&](bool on, const char* name) {
            if (on)
                flags << QString::fromLatin1(name);
        };
        flag(p.flashAware, "flash-aware");
        flag(p.productCodeWaived, "product-code-waived");
        flag(p.verifyVariant, "verify-variant");
        flag(p.rs232Interface, "rs232");
        flag(p.usbInterface, "usb");
        flag(p.skip1Calib, "skip1-calibration");
        line(QStringLiteral("Flags"), flags.isEmpty() ? QStringLiteral("none") : flags.join(QLatin1Char(' ')));
        for (int i = 0; i < p.qtySkipAreas && i < kMaxSkipAreas; ++i)
            line(QStringLiteral("Skip area %1").arg(i + 1),
                 Hex(static_cast<uint32_t>(p.skipAreas[i].first), 5) + QStringLiteral(" - ") +
                     Hex(static_cast<uint32_t>(p.skipAreas[i].last), 5));
        if (p.calibLength > 0)
            line(QStringLiteral("Calibration (%1 bytes)").arg(p.calibLength),
                 HexBytes(p.calibData.data(), p.calibLength, QStringLiteral(" ")));
        const auto verdict = [](bool same) { return same ? QStringLiteral("(match)") : QStringLiteral("(MISMATCH)"); };
        line(QStringLiteral("File checksum"), QStringLiteral("stored %1, computed %2 %3")
                                                  .arg(p.checksum)
                                                  .arg(f.computedFileChecksum)
                                                  .arg(verdict(p.checksum == f.computedFileChecksum)));
        // The calibration checksum line appears only when the product block sets the skip1
        // calibration flag.
        if (p.skip1Calib)
            line(QStringLiteral("Calib checksum"),
                 QStringLiteral("stored %1, computed %2 %3")
                     .arg(StoredCalibChecksum(p))
                     .arg(ComputeCalibChecksum(p))
                     .arg(verdict(!CalibChecksumWrong(p))));
        line(QStringLiteral("ID code in use"), HexBytes(f.idCodeInUse.data(), kIdCodeLength, QStringLiteral(" ")));
        line(QStringLiteral("Area errors"), p.areaErrors ? QString::number(p.areaErrors) : QStringLiteral("none"));
    }
    line(QStringLiteral("Programming"), f.programmingActionsOn ? QStringLiteral("offered") : QStringLiteral("not offered"));
}

} // namespace

int RunInfo(const TCommandArgs& args) {
    const QString fileName = args.Positional().value(0);
    // Exactly one positional argument, the file, is accepted, and any parse error shows the usage.
    if (!args.Unexpected().isEmpty() || args.Positional().size() > 1 || fileName.isEmpty()) {
        std::fprintf(stderr, "usage: flashprog-cli info FILE [--json] [--id HEX]\n");
        return exUsageOrFile;
    }
    const bool json = args.IsSet("json");
    const QString idText = args.Value("id");

    std::optional<TIdCode> commandLineId;
    // A malformed --id is only warned about: the load goes on with the file's own ID code.
    if (args.IsSet("id")) {
        TCommandLineState cmd;
        ParseIdOption(idText, cmd);
        if (cmd.idGiven)
            commandLineId = cmd.idBytes;
        else
            std::fprintf(stderr, "Warning: ID code \"%s\" is not seven pairs of upper-case hex digits; "
                                 "the file's own ID code is used\n", qPrintable(idText));
    }

    TTerminalUi ui;
    // In JSON mode the UI is set quiet; the messages it gathers still reach the report through its
    // messages list.
    ui.quiet = json;
    TProgramFile file;
    const TLoadResult loaded = file.OpenProgramFile(fileName, commandLineId);
    TellLoadMessages(loaded.messages, ui);
    // These statuses stop the load before the layout and product block are read, so only the other
    // statuses count as analysed.
    const bool analysed = file.image.status != lsNotLoaded && file.image.status != lsBadRecord &&
                          file.image.status != lsBadAddress && file.image.status != lsNoEof &&
                          file.image.status != lsUnknownLayout;
    const TInfoReport report{file, loaded, ui, analysed};
    if (json)
        std::printf("%s\n", QJsonDocument(ReportJson(report)).toJson(QJsonDocument::Indented).constData());
    else
        PrintText(report);
    // Both output modes print before this; the exit code reflects only whether the file loaded
    // cleanly.
    return file.LoadedCleanly() ? exCompleted : exUsageOrFile;
}
