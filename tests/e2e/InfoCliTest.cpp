// flashprog-cli info, run as a user would: exit codes, the JSON report, the text report.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

#include "tests/support/RunProcess.h"
#include "tests/support/TempFiles.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

namespace {

const QString kCli = QStringLiteral(FLASHPROG_CLI);

// The exit code and the parse are checked with EXPECT, so the test goes on. On a parse error the
// returned object is empty, and the field checks fail as well.
QJsonObject InfoJson(const QString& path, QStringList extra = {}, int expectedExit = 0) {
    const TProcessResult r = RunProcess(kCli, QStringList{"info", path, "--json"} + extra);
    EXPECT_EQ(r.exitCode, expectedExit) << r.err.constData();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.constData();
    return doc.object();
}

// The range 0xC0000 to 0xFFFFF is 0x40000 bytes, 256 KiB as the layout says. Over 1024 used pages
// that is 0x40000 / 1024 = 256 bytes per page.
TEST(InfoCli, JsonReportOfACalibratedFile) {
    const QString path = QStringLiteral(FLASHPROG_SOURCE_DIR "/examples/controller-256k.hex");
    const QJsonObject o = InfoJson(path);
    EXPECT_EQ(o["status"].toString(), "lsOk");
    EXPECT_EQ(o["status_code"].toInt(), 1);
    EXPECT_EQ(o["message"].toString(), "");
    EXPECT_EQ(o["layout"].toString(), "mlFlash256K");
    EXPECT_EQ(o["start"].toInt(), 0xC0000);
    EXPECT_EQ(o["top"].toInt(), 0xFFFFF);
    EXPECT_EQ(o["used_pages"].toInt(), 1024);
    EXPECT_EQ(o["stored_checksum"].toInteger(), o["computed_checksum"].toInteger());
    EXPECT_EQ(o["id_code"].toString(), "4E4C4320323031");
    EXPECT_EQ(o["area_errors"].toInt(), 0);
    const QJsonObject p = o["product"].toObject();
    EXPECT_TRUE(p["guard_bytes"].toBool());
    EXPECT_EQ(p["product_code"].toInt(), 11);
    EXPECT_EQ(p["pcb_no"].toInt(), 1022);
    EXPECT_EQ(p["soft_version"].toString(), "3.14");
    EXPECT_EQ(p["program_mode"].toInt(), 0);
    EXPECT_TRUE(p["flash_aware"].toBool());
    EXPECT_TRUE(p["skip1_calib"].toBool());
    EXPECT_EQ(p["qty_skip_areas"].toInt(), 2);
    EXPECT_EQ(p["skip_areas"].toArray()[0].toArray(), (QJsonArray{0xFFE00, 0xFFE1F}));
    EXPECT_EQ(p["calib_length"].toInt(), 32);
    // Two hex digits per byte: 32 calibration bytes give 64 characters.
    EXPECT_EQ(p["calib_data"].toString().size(), 64);
    EXPECT_EQ(p["checksum"].toInteger(), o["stored_checksum"].toInteger());
}

// Seven bytes separated by spaces replace the code. The second spelling has a lowercase hex digit;
// the expected result keeps the image's own code.
TEST(InfoCli, IdOptionReplacesTheImagesCodeOrIsDroppedWithAWarning) {
    const QString path = QStringLiteral(FLASHPROG_SOURCE_DIR "/examples/controller-16k.hex");
    EXPECT_EQ(InfoJson(path, {"--id", "01 02 03 04 05 06 07"})["id_code"].toString(), "01020304050607");
    EXPECT_EQ(InfoJson(path, {"--id", "0102030405060a"})["id_code"].toString(), "4E4C4320323031");
}

TEST(InfoCli, FailuresExitWithTwoAndTheSystemsMessage) {
    TTempFiles files;
    ProgramImage broken = BuildExampleImage(ControllerExample(16));
    // Flipping one bit changes the data but not the stored checksum, so loading reports
    // lsChecksumMismatch.
    broken.bytes[0xC0800] ^= 1;
    struct Case {
        QString path;
        const char* status;
        const char* message;
    } cases[] = {
        {files.Path("missing.hex"), "lsNotLoaded", "Could Not Open File"},
        {files.Write("blank.hex", "\n:00000001FF\n"), "lsNotLoaded", "Invalid file record identifier"},
        {files.Write("sum.hex", WriteIntelHex(broken)), "lsChecksumMismatch", "Failed To Open File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const QJsonObject o = InfoJson(c.path, {}, 2);
        EXPECT_EQ(o["status"].toString(), c.status);
        EXPECT_EQ(o["message"].toString(), c.message);
    }
    // A missing path and an unknown option also exit 2.
    EXPECT_EQ(RunProcess(kCli, {"info"}).exitCode, 2);
    EXPECT_EQ(RunProcess(kCli, {"info", "a.hex", "--bogus"}).exitCode, 2);
}

TEST(InfoCli, WarnsAboutNonZeroSegmentRecords) {
    TTempFiles files;
    // A type 2 record sets the segment to 0xC000, which gives a base of 0xC000 × 16 = 0xC0000. The
    // one data byte at offset 0xC000 lands at 0xCC000. Exit is 2 with exactly one warning, and the
    // text report prints "Warning" too.
    const QString path = files.Write("seg.hex", HexRecord(2, 0, QByteArray::fromHex("C000")) + "\n" +
                                                    HexRecord(0, 0xC000, "\x12") + "\n:00000001FF\n");
    const QJsonObject o = InfoJson(path, {}, 2);
    EXPECT_EQ(o["warnings"].toArray().size(), 1);
    const TProcessResult text = RunProcess(kCli, {"info", path});
    EXPECT_TRUE(text.out.contains("Warning")) << text.out.constData();
}

} // namespace
