// Opening a file end to end: loader choice, analysis, messages, ID code and the verdict.
#include <gtest/gtest.h>

#include "image/Checksums.h"
#include "image/ProgramFile.h"
#include "operator/LoadReport.h"
#include "tests/support/ScriptedOperatorUi.h"
#include "tests/support/TempFiles.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

namespace {

// The controller example with a known ID code, so a test can tell whether the code in use came
// from the image, from the command line or from an earlier open.
TExampleSpec Example256() {
    TExampleSpec s = ControllerExample(16);
    s.idCode = {1, 2, 3, 4, 5, 6, 7};
    return s;
}

// One TProgramFile and one scripted UI serve every open in a test, so a later open sees what an
// earlier one left behind, and messages pile up in ui.shown until cleared.
class OpenFile : public ::testing::Test {
protected:
    TTempFiles files;
    TScriptedOperatorUi ui;
    TProgramFile file;

    void Open(const ProgramImage& image, const std::optional<TIdCode>& id = std::nullopt,
              const QString& name = QStringLiteral("f.hex")) {
        // The image goes through the Intel HEX writer into a temporary file, and the default name
        // ends in .hex, so the loader reads it as HEX text.
        OpenPath(files.Write(name, WriteIntelHex(image)), id);
    }
    // As the window and the command line program open a file: the operator hears what it found.
    void OpenPath(const QString& path, const std::optional<TIdCode>& id = std::nullopt) {
        TellLoadMessages(file.OpenProgramFile(path, id).messages, ui);
    }
};

TEST_F(OpenFile, CleanLoadTurnsProgrammingOn) {
    Open(BuildExampleImage(Example256()));
    EXPECT_EQ(file.image.status, lsOk);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(file.programmingActionsOn);
    EXPECT_TRUE(file.pageVerify);
    EXPECT_TRUE(file.LoadedCleanly());
    EXPECT_EQ(file.UsedPages(), 17); // 16 data pages and the vector page
    EXPECT_EQ(file.idCodeInUse, (TIdCode{1, 2, 3, 4, 5, 6, 7}));
}

// Each case starts from a fresh example image with one byte changed, or with the image cleared
// down to a single byte. Every such verdict leaves programming off and the file not clean, and
// only the unknown layout shows no message.
TEST_F(OpenFile, VerdictsAfterTheLoaderSucceeded) {
    struct Case {
        const char* name;
        std::function<void(ProgramImage&)> change;
        LoadStatus status;
        QStringList messages;
    } cases[] = {
        {"data below 0x0C000 only", [](ProgramImage& i) { i.ClearImage(); i.bytes[0x100] = 0; }, lsUnknownLayout, {}},
        {"guard byte missing", [](ProgramImage& i) { i.bytes[0xC000F] = 0; }, lsNoProductInfo, {"Invalid File"}},
        {"checksum differs", [](ProgramImage& i) { i.bytes[0xC0800] ^= 0x80; }, lsChecksumMismatch,
         {"Failed To Open File"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramImage image = BuildExampleImage(Example256());
        c.change(image);
        // File and UI are shared by all cases, so messages from the case before must not count
        // here.
        ui.shown.clear();
        Open(image);
        EXPECT_EQ(file.image.status, c.status);
        EXPECT_EQ(ui.Texts(), c.messages);
        EXPECT_FALSE(file.programmingActionsOn);
        EXPECT_FALSE(file.LoadedCleanly());
    }
}

TEST_F(OpenFile, AreaErrorsKeepProgrammingOffButTheStatusOk) {
    TExampleSpec s = Example256();
    // A skip area whose start lies above its end: the loader still succeeds, but the area check
    // turns programming off.
    s.skipAreas = {{0xC0F00, 0xC0E00}};
    Open(BuildExampleImage(s));
    EXPECT_EQ(file.image.status, lsOk);
    EXPECT_EQ(ui.Texts(), QStringList{"Error - Incorrect Skip Area Definition"});
    EXPECT_FALSE(file.programmingActionsOn);
    EXPECT_FALSE(file.LoadedCleanly());
}

TEST_F(OpenFile, CommandLineIdCodeReplacesTheImagesOnlyWhenGiven) {
    const TIdCode given{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00};
    Open(BuildExampleImage(Example256()), given);
    EXPECT_EQ(file.idCodeInUse, given);
    Open(BuildExampleImage(Example256()));
    EXPECT_EQ(file.idCodeInUse, (TIdCode{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(OpenFile, ASubSystemImageKeepsTheLastImageIdCode) {
    Open(BuildExampleImage(Example256()));
    // Order matters: the sub-system image is opened after the full image, and the ID code in use
    // stays the one that first open set.
    Open(BuildExampleImage(SubSystemExample(0x81FFF)));
    ASSERT_EQ(file.image.layout, mlSubSystem);
    EXPECT_EQ(file.image.status, lsOk);
    EXPECT_EQ(file.idCodeInUse, (TIdCode{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(OpenFile, OnlyALowerCaseBinEndingLoadsRaw) {
    const ProgramImage image = BuildExampleImage(SubSystemExample(0x81FFF));
    // The sub-system example's bytes as a raw file: 0x80000 up to 0x81FFF inclusive is 0x2000
    // bytes.
    const QByteArray raw(reinterpret_cast<const char*>(image.bytes.data() + 0x80000), 0x2000);
    OpenPath(files.Write("sub.bin", raw));
    EXPECT_EQ(file.image.status, lsOk);
    EXPECT_EQ(file.image.layout, mlSubSystem);
    // The ending is compared case-sensitively, so .BIN goes to the HEX reader, which fails on raw
    // bytes.
    OpenPath(files.Write("sub.BIN", raw));
    EXPECT_EQ(file.image.status, lsNotLoaded); // read as HEX text
}

TEST_F(OpenFile, TheBundledExamplesAreUpToDateAndLoadCleanly) {
    for (const TExampleSpec& example : BundledExamples()) {
        SCOPED_TRACE(qPrintable(example.fileName));
        const QString path = QStringLiteral(FLASHPROG_SOURCE_DIR "/examples/") + example.fileName;
        QFile committed(path);
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
        // The committed example must match what the generator writes now, byte for byte, before it
        // is opened.
        EXPECT_EQ(committed.readAll(), WriteIntelHex(BuildExampleImage(example)))
            << "regenerate with: build/tools/mkexamples examples";
        OpenPath(path);
        EXPECT_TRUE(file.LoadedCleanly());
    }
    // Checked once after the loop: no example, opened in turn, gave the operator any message.
    EXPECT_TRUE(ui.shown.empty());
}

} // namespace
