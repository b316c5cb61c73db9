// The Intel HEX and raw loaders: every failure of the table, line handling, and hostile files.
#include <gtest/gtest.h>

#include <QFile>

#include "image/ProgramImage.h"
#include "operator/LoadReport.h"
#include "tests/support/ScriptedOperatorUi.h"
#include "tests/support/TempFiles.h"
#include "tools/HexWriter.h"

namespace {

// The Intel HEX end-of-file record: count 0, address 0, type 01, checksum FF.
const QByteArray kEof = ":00000001FF";

struct LoadResult {
    LoadStatus status;
    std::vector<TScriptedOperatorUi::TShown> shown;
    ProgramImage image;
};

// Writes the text to a fresh temp file, loads it with LoadHexFile, and sends the messages through
// a scripted UI. The status is read from the image after the load, not from the returned result.
LoadResult LoadText(const QByteArray& text, const QString& name = QStringLiteral("f.hex")) {
    TTempFiles files;
    LoadResult r{lsNotLoaded, {}, {}};
    r.image.fileName = files.Write(name, text);
    TScriptedOperatorUi ui;
    TellLoadMessages(r.image.LoadHexFile().messages, ui);
    r.status = r.image.status;
    r.shown = ui.shown;
    return r;
}

// A type 00 data record at a 16-bit offset.
QByteArray Data(uint16_t offset, QByteArray bytes) { return HexRecord(0, offset, bytes); }
// A type 04 extended linear address record. The value is formatted in hex and padded to four
// digits so fromHex yields exactly two big-endian bytes: 0x000F becomes "000F", that is 00 0F,
// which puts the following offsets above 0xF0000.
QByteArray Upper(uint16_t upper) { return HexRecord(4, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0'))); }

struct FailureCase {
    const char* name;
    QByteArray text;
    LoadStatus status;
    // Either "error" or "plain": the kind of box each case expects.
    const char* shownKind; // "" when nothing is shown
    const char* message;
};

// Every row must show exactly one box. Line-level faults give lsNotLoaded with an error box. A
// well-formed line whose count disagrees gives lsBadRecord with a plain box. Address faults give
// lsBadAddress.
TEST(HexLoader, FailureTable) {
    // A valid two-byte record at 0x1000; each row damages it or its surroundings in one way.
    const QByteArray good = Data(0x1000, "\x01\x02");
    // In "data beyond the image", base 0xF0000 plus offset 0xFFFE puts four bytes at
    // 0xFFFFE..0x100001, past 0xFFFFF. Extended value 0x0010 means base 0x100000, one past the
    // image. The empty file has no line to fail, so it reports the missing EOF record.
    const FailureCase cases[] = {
        {"blank line", good + "\n\n" + kEof, lsNotLoaded, "error", "Invalid file record identifier"},
        {"lower-case digit", good.toLower() + "\n" + kEof, lsNotLoaded, "error", "Invalid file record identifier"},
        {"trailing blank", good + " \n" + kEof, lsNotLoaded, "error", "Invalid file record identifier"},
        {"even length", good + "0\n" + kEof, lsNotLoaded, "error", "Invalid file record identifier"},
        {"no colon", "X" + good.mid(1) + "\n" + kEof, lsNotLoaded, "error", "Invalid file record identifier"},
        {"bad checksum", good.left(good.size() - 2) + "00\n" + kEof, lsNotLoaded, "error",
         "Invalid file record identifier"},
        // Odd, hex and its own checksum right: only its length fails it.
        {"nine characters", ":00000000\n" + kEof, lsNotLoaded, "error", "Invalid file record identifier"},
        // Count says 3 bytes, two are there; the line's own checksum is right.
        {"count mismatch", ":031000000102EA\n" + kEof, lsBadRecord, "plain", "Invalid file record identifier"},
        {"data beyond the image", Upper(0x000F) + "\n" + Data(0xFFFE, "\x01\x02\x03\x04") + "\n" + kEof,
         lsBadRecord, "error", "Invlaid file record identifier"},
        {"extended address 0x0010", ":020000040010EA\n" + kEof, lsBadAddress, "error", "Extended address out of range"},
        // An over-long base must not wrap round into a small address.
        {"extended address 0x00100000", HexRecord(4, 0, QByteArray::fromHex("00100000")) + "\n" + kEof,
         lsBadAddress, "error", "Extended address out of range"},
        {"no EOF record", good + "\n", lsNoEof, "error", "No EOF record found"},
        {"empty file", "", lsNoEof, "error", "No EOF record found"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = LoadText(c.text);
        EXPECT_EQ(r.status, c.status);
        // ASSERT so shown[0] is never read when no box appeared.
        ASSERT_EQ(r.shown.size(), 1u);
        EXPECT_EQ(r.shown[0].what, QString::fromLatin1(c.shownKind));
        EXPECT_EQ(r.shown[0].text, QString::fromLatin1(c.message));
    }
}

TEST(HexLoader, DataBeyondTheImageKeepsTheBytesBeforeIt) {
    // This is the table's "data beyond the image" input. The two bytes that fit are already
    // written when the record fails, and the failure does not undo them.
    const LoadResult r = LoadText(Upper(0x000F) + "\n" + Data(0xFFFE, "\x01\x02\x03\x04") + "\n" + kEof);
    EXPECT_EQ(r.image.bytes[0xFFFFE], 0x01);
    EXPECT_EQ(r.image.bytes[0xFFFFF], 0x02);
}

TEST(HexLoader, AcceptsTheHighestExtendedAddress) {
    // 0x000F is the highest accepted upper value, and 0xF0000 + 0xFF00 places the byte at 0xFFF00.
    const LoadResult r = LoadText(":02000004000FEB\n" + Data(0xFF00, "\xAB") + "\n" + kEof);
    EXPECT_EQ(r.status, lsOk);
    EXPECT_TRUE(r.shown.empty());
    EXPECT_EQ(r.image.bytes[0xFFF00], 0xAB);
}

TEST(HexLoader, RecordsAfterTheEofRecordAreStillApplied) {
    // The EOF record does not stop reading: a data record after it still lands, and the status
    // stays lsOk.
    const LoadResult r = LoadText(Data(0xC000, "\x11") + "\n" + kEof + "\n" + Data(0xC001, "\x22") + "\n");
    EXPECT_EQ(r.status, lsOk);
    EXPECT_EQ(r.image.bytes[0xC000], 0x11);
    EXPECT_EQ(r.image.bytes[0xC001], 0x22);
}

TEST(HexLoader, LineEndsCrLfLfAndCrAndNoFinalLineEnd) {
    const QByteArray a = Data(0xC000, "\x11"), b = Data(0xC001, "\x22");
    // Three line-end styles: CRLF, LF with no final line end after the EOF record, and lone CR.
    for (const QByteArray& text : {a + "\r\n" + b + "\r\n" + kEof + "\r\n", a + "\n" + b + "\n" + kEof,
                                   a + "\r" + b + "\r" + kEof + "\r"}) {
        const LoadResult r = LoadText(text);
        EXPECT_EQ(r.status, lsOk) << text.constData();
        EXPECT_EQ(r.image.bytes[0xC001], 0x22);
    }
}

TEST(HexLoader, SegmentRecordsAreIgnoredButANonZeroOneIsNoted) {
    const LoadResult zero = LoadText(HexRecord(2, 0, QByteArray::fromHex("0000")) + "\n" + Data(0xC000, "\x11") + "\n" + kEof);
    EXPECT_EQ(zero.status, lsOk);
    EXPECT_FALSE(zero.image.nonZeroSegmentRecord);
    // Type 02 values normally count in 16-byte units, so 0x1000 would mean base 0x10000. The
    // loader only sets the flag and keeps the data at its plain 16-bit offset.
    const LoadResult r = LoadText(HexRecord(2, 0, QByteArray::fromHex("1000")) + "\n" + Data(0xC000, "\x11") + "\n" + kEof);
    EXPECT_EQ(r.status, lsOk);
    EXPECT_TRUE(r.image.nonZeroSegmentRecord);
    EXPECT_EQ(r.image.bytes[0xC000], 0x11); // not at 0x10000 + 0xC000
}

TEST(HexLoader, EveryLoadStartsFromAnErasedImage) {
    TTempFiles files;
    ProgramImage image;
    TScriptedOperatorUi ui;
    image.fileName = files.Write("a.hex", Data(0xC000, "\x11") + "\n" + kEof);
    TellLoadMessages(image.LoadHexFile().messages, ui);
    image.fileName = files.Write("b.hex", Data(0xC001, "\x22") + "\n" + kEof);
    TellLoadMessages(image.LoadHexFile().messages, ui);
    // 0xC000 was written only by the first file and is 0xFF after the second load, so a load
    // clears what the previous one wrote.
    EXPECT_EQ(image.bytes[0xC000], 0xFF);
    EXPECT_EQ(image.bytes[0xC001], 0x22);
}

TEST(HexLoader, UnreadablePathsLoadNothingAndSayNothing) {
    TTempFiles files;
    // Writing dir/x makes "dir" an existing directory, which the loop then tries to open as a
    // file.
    files.Write("dir/x", "");
    TScriptedOperatorUi ui;
    // A missing file, a directory, /dev/zero and an empty path must each leave lsNotLoaded from
    // both loaders.
    for (const QString& path : {files.Path("missing.hex"), files.Path("dir"), QStringLiteral("/dev/zero"),
                                QStringLiteral("")}) {
        ProgramImage image;
        image.bytes[0xC000] = 0x55; // a missing file leaves the image alone
        image.fileName = path;
        TellLoadMessages(image.LoadHexFile().messages, ui);
        EXPECT_EQ(image.status, lsNotLoaded) << qPrintable(path);
        EXPECT_EQ(image.bytes[0xC000], 0x55);
        // The binary loader is tried on the same path; only its status is checked, not the marker
        // byte.
        TellLoadMessages(image.LoadBinaryFile().messages, ui);
        EXPECT_EQ(image.status, lsNotLoaded) << qPrintable(path);
    }
    // One UI is shared by all eight loads, so an empty list means none of them showed anything.
    EXPECT_TRUE(ui.shown.empty());
}

TEST(HexLoader, NoReadPermissionIsLikeAMissingFile) {
    TTempFiles files;
    const QString path = files.Write("locked.hex", Data(0xC000, "\x11") + "\n" + kEof);
    // Clears every permission bit, so opening the file should fail.
    QFile::setPermissions(path, QFileDevice::Permissions());
    QFile probe(path);
    // If the file still opens, for example because the process has elevated privileges, the test's
    // premise fails and it is skipped.
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with privileges that ignore file permissions";
    ProgramImage image;
    TScriptedOperatorUi ui;
    image.fileName = path;
    TellLoadMessages(image.LoadHexFile().messages, ui);
    EXPECT_EQ(image.status, lsNotLoaded);
    EXPECT_TRUE(ui.shown.empty());
}

TEST(HexLoader, HostileContentEndsInTheFirstLinesVerdict) {
    // 4 MiB of fixed pseudo-random bytes built from i * 7919 >> 3, so every run feeds the same
    // junk.
    QByteArray junk(4 << 20, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((static_cast<uint32_t>(i) * 7919u) >> 3);
    QByteArray longLine = ":" + QByteArray(100000, 'A');
    // 255 is the largest count a one-byte length field holds, so this is the longest data record
    // possible, and it must still load.
    const QByteArray overlongValid = HexRecord(0, 0xC000, QByteArray(255, '\x11')) + "\n" + kEof;
    struct Case {
        const char* name;
        QByteArray text;
        LoadStatus status;
    } cases[] = {
        {"binary junk", junk, lsNotLoaded},
        {"100,000 character line", longLine + "\n" + kEof, lsNotLoaded},
        {"largest valid record", overlongValid, lsOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadText(c.text).status, c.status);
    }
}

TEST(BinaryLoader, PlacesAtMost100000BytesAt0x80000) {
    // 150000 bytes of 0x5A: only the first kBinaryLoadLimit land, starting at kBinaryLoadAddress,
    // and the bytes on both sides keep 0xFF. eofSeen is set even though a raw file has no EOF
    // record.
    QByteArray raw(150000, '\x5A');
    TTempFiles files;
    ProgramImage image;
    image.fileName = files.Write("firmware.bin", raw);
    EXPECT_EQ(image.LoadBinaryFile().status, lsOk);
    EXPECT_EQ(image.status, lsOk);
    EXPECT_TRUE(image.eofSeen);
    EXPECT_EQ(image.bytes[kBinaryLoadAddress - 1], 0xFF);
    EXPECT_EQ(image.bytes[kBinaryLoadAddress], 0x5A);
    EXPECT_EQ(image.bytes[kBinaryLoadAddress + kBinaryLoadLimit - 1], 0x5A);
    EXPECT_EQ(image.bytes[kBinaryLoadAddress + kBinaryLoadLimit], 0xFF); // the rest is ignored
}

} // namespace
