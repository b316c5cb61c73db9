// Files that other tools wrote: srec_cat (extended linear addresses) and objcopy (plain
// records below 64 KiB, extended segment records above, which the loader ignores by design).
#include <gtest/gtest.h>

#include "image/ProgramFile.h"
#include "operator/LoadReport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScriptedOperatorUi.h"
#include "tests/support/TempFiles.h"
#include "tools/ExampleImages.h"

namespace {

// Each test gets its own temp directory, a scripted UI that records what would be shown, and the
// TProgramFile under test. Open sends the load messages to that UI.
class ExternalTools : public ::testing::Test {
protected:
    TTempFiles files;
    TScriptedOperatorUi ui;
    TProgramFile file;

    void Open(const QString& path) { TellLoadMessages(file.OpenProgramFile(path).messages, ui); }

    // The image's bytes first..last as a raw blob.
    QString Blob(const ProgramImage& image, int first, int last) {
        // The length is inclusive, so 0xC000..0xFFFF gives 0x4000 bytes. Every call writes to the
        // same "blob.bin", so each blob replaces the last one.
        return files.Write(QStringLiteral("blob.bin"),
                           QByteArray(reinterpret_cast<const char*>(image.bytes.data() + first), last - first + 1));
    }
    // All kImageSize bytes are compared. FAIL() returns from this helper, so only the first
    // differing address is reported.
    void ExpectSameImage(const ProgramImage& expected) {
        for (int a = 0; a < kImageSize; ++a)
            if (file.image.bytes[a] != expected.bytes[a])
                FAIL() << "first difference at 0x" << std::hex << a;
    }
};

TEST_F(ExternalTools, SrecCatFilesLoadByteForByte) {
    // Each bundled example is built, cut to a raw blob, turned back into Intel HEX by srec_cat at
    // its absolute start address, and loaded. The result must match the built image byte for byte
    // and get the same layout.
    for (const TExampleSpec& example : BundledExamples()) {
        SCOPED_TRACE(qPrintable(example.fileName));
        const ProgramImage image = BuildExampleImage(example);
        const int first = example.firstAddress;
        // A sub-system image is cut at 0x8FFFF, the end of its 64 KiB, not at range.top (0x8F7FD),
        // so the bytes above the top are included too.
        const int last = image.layout == mlSubSystem ? 0x8FFFF : image.range.top;
        const QString hex = files.Path(QStringLiteral("srec.hex"));
        const TProcessResult r = RunProcess(QStringLiteral("srec_cat"),
                                            {Blob(image, first, last), "-binary", "-offset",
                                             QStringLiteral("0x%1").arg(first, 0, 16), "-o", hex, "-intel"});
        // A missing or failing srec_cat fails the test and prints its stderr.
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        Open(hex);
        EXPECT_TRUE(file.LoadedCleanly());
        EXPECT_EQ(file.image.layout, image.layout);
        ExpectSameImage(image);
    }
}

TEST_F(ExternalTools, ObjcopyBelow64KiBLoadsByteForByte) {
    // The test relies on the second bundled example starting at 0x0C000; the ASSERT stops it early
    // if that changes.
    const TExampleSpec example = BundledExamples()[1];
    ASSERT_EQ(example.firstAddress, 0x0C000);
    const ProgramImage image = BuildExampleImage(example);
    const QString hex = files.Path(QStringLiteral("objcopy.hex"));
    // Addresses 0xC000..0xFFFF all lie below 64 KiB, so objcopy needs no address-extension records
    // and the loader must not note a segment record.
    const TProcessResult r = RunProcess(QStringLiteral("objcopy"), {"-I", "binary", "-O", "ihex", "--change-addresses",
                                                                    "0xC000", Blob(image, 0xC000, 0xFFFF), hex});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    Open(hex);
    EXPECT_TRUE(file.LoadedCleanly());
    EXPECT_EQ(file.image.layout, mlFlash16K);
    EXPECT_FALSE(file.image.nonZeroSegmentRecord);
    ExpectSameImage(image);
}

TEST_F(ExternalTools, ObjcopySegmentRecordsAreIgnoredAndNoted) {
    const ProgramImage image = BuildExampleImage(BundledExamples()[0]); // 0xC0000 .. 0xFFFFF
    const QString hex = files.Path(QStringLiteral("objcopy.hex"));
    // This blob spans 0xC0000..0xFFFFF, 256 KiB, so objcopy has to write segment records for the
    // higher addresses.
    const TProcessResult r = RunProcess(QStringLiteral("objcopy"), {"-I", "binary", "-O", "ihex", "--change-addresses",
                                                                    "0xC0000", Blob(image, 0xC0000, 0xFFFFF), hex});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    Open(hex);
    EXPECT_TRUE(file.image.nonZeroSegmentRecord);
    // Every 64 KiB segment lands on 0x00000 .. 0x0FFFF; the last one written stays.
    for (int a = 0; a <= 0xFFFF; ++a)
        ASSERT_EQ(file.image.bytes[a], image.bytes[0xF0000 + a]) << a;
    // No data lands at 0xC0000, so it keeps the erased value.
    EXPECT_EQ(file.image.bytes[0xC0000], 0xFF);
    // What the rules make of it: the pages from 0x0C000 on form a 16K layout without a block.
    EXPECT_EQ(file.image.layout, mlFlash16K);
    EXPECT_EQ(file.image.status, lsNoProductInfo);
    // The missing block shows up as a single "Invalid File" message and nothing else.
    EXPECT_EQ(ui.Texts(), QStringList{"Invalid File"});
}

} // namespace
