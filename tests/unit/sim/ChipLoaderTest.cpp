// The simulated chip's boot loader, driven byte by byte over its pty.
#include "subsystem/Crc_CCITT.h"
#include "tests/unit/sim/SimSession.h"

#include <gtest/gtest.h>

namespace {

// The code preloaded in the chip's flash, and so the one IdCheck must send unless --id-code
// replaces it.
const TIdCode kId = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
// Chip mode without byte pacing and with fast busy times; each test's own options are appended to
// these.
const QStringList kFast = {QStringLiteral("--mode"), QStringLiteral("chip"),
                           QStringLiteral("--no-line-timing"), QStringLiteral("--fast-busy")};

class ChipLoaderTest : public ::testing::Test {
protected:
    TSimSession s;

    // A chip holding kId and, at 0xC0000, a page of pattern bytes.
    void Start(const QStringList& extra = {}) {
        std::vector<uint8_t> flash = FlashWithId(kId);
        // Each byte is 0xF0 ORed with the low four bits of its index, so index 0x23 holds 0xF3; a
        // read shows whether the page was written.
        for (int i = 0; i < kPageSize; ++i)
            flash[static_cast<size_t>(0xC0000 + i)] = static_cast<uint8_t>(0xF0 | (i & 0x0F));
        s.sim.Preload(flash);
        // The loader starts at 9600 bit/s, and only Unlock or a test itself moves the program's
        // side to 38400.
        ASSERT_TRUE(s.Start(kFast + extra, 9600));
    }
    // Sixteen zeros, the synchronisation check, 38400 bit/s and the ID check.
    void Unlock() {
        s.port.Write(QByteArray(16, '\0'));
        ASSERT_EQ(s.Ask(Hex("B0"), 1), Hex("B0"));
        // The 0xB2 echo is read before the program's side changes speed; a reply caught across a
        // change of speed can arrive garbled, as the speed test shows.
        ASSERT_EQ(s.Ask(Hex("B2"), 1), Hex("B2"));
        s.port.SetLine(38400);
        s.port.Write(IdCheck(kId));
        ASSERT_EQ(Status(), Hex("80 0C"));
    }
    QByteArray Status() { return s.Ask(Hex("70"), 2); }
    // The address is two bytes, bits 8 to 15 then bits 16 to 23: 00 0C is 0xC0000 and 01 0C is
    // 0xC0100.
    QByteArray ReadPage(const char* a8a16) { return s.Ask(Hex("FF") + Hex(a8a16), kPageSize); }
    // No reply is read; the outcome shows in the next status or page read.
    void Program(const char* a8a16, const QByteArray& data) { s.port.Write(Hex("41") + Hex(a8a16) + data); }
};

QByteArray Ramp() {
    QByteArray data;
    for (int i = 0; i < kPageSize; ++i)
        data.append(static_cast<char>(i));
    return data;
}

TEST_F(ChipLoaderTest, OpensWithSyncSpeedVersionAndIdCheck) {
    Start({QStringLiteral("--boot-version"), QStringLiteral("TEST-1")});
    // Fifteen zeros are not enough: that 0xB0 goes unanswered, the next one after sixteen is echoed.
    s.port.Write(QByteArray(15, '\0') + Hex("B0") + QByteArray(16, '\0') + Hex("B0"));
    s.port.Write(Hex("FB"));
    // One read takes the 0xB0 echo and the version, padded with spaces to eight bytes.
    EXPECT_EQ(s.port.Read(9), Hex("B0") + QByteArray("TEST-1  "));
    EXPECT_EQ(Status(), Hex("80 00")) << "no ID check yet";

    EXPECT_EQ(s.Ask(Hex("B2"), 1), Hex("B2"));
    s.port.SetLine(38400);
    TIdCode wrong = kId;
    // One bit off in the last byte fails the check with status 80 04, and the right code after it
    // gives 80 0C.
    wrong[6] ^= 1;
    s.port.Write(IdCheck(wrong));
    EXPECT_EQ(Status(), Hex("80 04"));
    s.port.Write(IdCheck(kId));
    EXPECT_EQ(Status(), Hex("80 0C"));
    s.End();
}

TEST_F(ChipLoaderTest, IdCodeFromTheCommandLineReplacesTheFlashOne) {
    // The option's hex string gives the seven ID bytes, so 0a is 10, and the flash's kId now
    // fails; the check works here at 9600, without the speed change.
    Start({QStringLiteral("--id-code"), QStringLiteral("0102030405060a")});
    s.port.Write(QByteArray(16, '\0') + Hex("B0"));
    ASSERT_EQ(s.port.Read(1), Hex("B0"));
    s.port.Write(IdCheck(kId));
    EXPECT_EQ(Status(), Hex("80 04"));
    s.port.Write(IdCheck({1, 2, 3, 4, 5, 6, 10}));
    EXPECT_EQ(Status(), Hex("80 0C"));
}

TEST_F(ChipLoaderTest, FlashCommandsAreIgnoredUntilTheIdIsVerified) {
    Start();
    s.port.Write(QByteArray(16, '\0') + Hex("B0"));
    ASSERT_EQ(s.port.Read(1), Hex("B0"));
    Program("00 0C", QByteArray(kPageSize, '\0'));
    // A page read, an erase of everything and a check data request, all before the ID check.
    s.port.Write(Hex("FF 00 0C") + Hex("A7 D0") + Hex("FD"));
    // Only the status read is answered.
    EXPECT_EQ(Status(), Hex("80 00"));
    const QByteArray flash = s.End();
    ASSERT_EQ(flash.size(), kImageSize);
    // 0xF1 is the pattern byte at 0xC0001, still there after the ignored program and erase.
    EXPECT_EQ(static_cast<uint8_t>(flash[0xC0001]), 0xF1) << "nothing was programmed or erased";
}

TEST_F(ChipLoaderTest, PageProgramOnlyClearsBitsAndReportsItsCheckData) {
    Start();
    Unlock();
    const QByteArray data = Ramp();
    Program("00 0C", data);
    EXPECT_EQ(Status(), Hex("80 0C"));
    QByteArray expected;
    // The page should hold the AND of the old and new bytes, since programming never sets a bit:
    // 0xF3 & 0x13 = 0x13.
    for (int i = 0; i < kPageSize; ++i)
        expected.append(static_cast<char>((0xF0 | (i & 0x0F)) & i));
    EXPECT_EQ(ReadPage("00 0C"), expected);

    uint16_t crc = 0;
    for (char c : data)
        UpdateCrc(crc, static_cast<uint8_t>(c));
    // The CRC covers the bytes sent, not what the page came to hold, and comes back in Le16's byte
    // order.
    EXPECT_EQ(s.Ask(Hex("FD"), 2), Le16(crc)) << "check data covers the data sent";

    // The 20-bit address bus: A16 0xFF addresses the top bank, and the page reads back.
    Program("FF FF", data);
    EXPECT_EQ(ReadPage("FF 0F").left(0xDF), data.left(0xDF));

    const QByteArray flash = s.End();
    // The flash the simulator leaves at the end keeps the programmed page.
    EXPECT_EQ(flash.mid(0xC0000, kPageSize), expected);
}

TEST_F(ChipLoaderTest, EraseAllBlanksTheWholeFlash) {
    // An erase time of 50 keeps the erase running while the status read written with it arrives.
    Start({QStringLiteral("--erase-ms"), QStringLiteral("50")});
    Unlock();
    // The status read sent during the erase waits for it and then reports ready.
    s.port.Write(Hex("A7 D0 70"));
    EXPECT_EQ(s.port.Read(2), Hex("80 0C"));
    EXPECT_EQ(ReadPage("00 0C"), QByteArray(kPageSize, '\xFF'));
    const QByteArray flash = s.End();
    // Every byte of the image, not only the page read above, is 0xFF.
    EXPECT_EQ(flash, QByteArray(kImageSize, '\xFF'));
}

// then[i] is sent with replies[i] expected, and the expected reply's length sets how many bytes
// are read, so both lists need the same length.
struct TChipFaultCase {
    const char* name;
    QStringList args;
    QByteArray page;              // programmed at 0xC0000 after the unlock
    std::vector<QByteArray> then; // further commands, each with the reply expected
    std::vector<QByteArray> replies;
};

class ChipFaultTest : public ChipLoaderTest, public ::testing::WithParamInterface<TChipFaultCase> {};

TEST_P(ChipFaultTest, BootLoaderReportsTheFault) {
    const TChipFaultCase& c = GetParam();
    Start(c.args);
    Unlock();
    // The erase cases leave page empty and program nothing.
    if (!c.page.isEmpty())
        Program("00 0C", c.page);
    // Compared as spaced hex text so that a failure shows the bytes.
    for (size_t i = 0; i < c.then.size(); ++i)
        EXPECT_EQ(s.Ask(c.then[i], static_cast<int>(c.replies[i].size())).toHex(' '), c.replies[i].toHex(' '))
            << "command " << i;
    s.End();
}

// The check data for a page of zeros, which the fault cases program at 0xC0000.
QByteArray ZeroCheck() {
    uint16_t crc = 0;
    for (int i = 0; i < kPageSize; ++i)
        UpdateCrc(crc, 0);
    return Le16(crc);
}

// --check-mismatch answers with every bit of the check data flipped.
QByteArray Inverted(QByteArray bytes) {
    for (char& c : bytes)
        c = static_cast<char>(~c);
    return bytes;
}

// Busy status reads carry a first byte of 0x00 until the count runs out, then 0x80 again. A busy
// count bound to 0xC0100 or to erase starts only after that page or the erase. A program or erase
// error shows as 90 0C or A0 0C, and the page still reads F0 F1 F2, the pattern Start wrote.
INSTANTIATE_TEST_SUITE_P(
    Faults, ChipFaultTest,
    ::testing::Values(TChipFaultCase{"busy_twice",
                                     {QStringLiteral("--busy"), QStringLiteral("2")},
                                     QByteArray(kPageSize, '\0'),
                                     {Hex("70"), Hex("70"), Hex("70")},
                                     {Hex("00 0C"), Hex("00 0C"), Hex("80 0C")}},
                      TChipFaultCase{
                          "busy_on_another_page",
                          {QStringLiteral("--busy"), QStringLiteral("1@0xC0100")},
                          QByteArray(kPageSize, '\0'),
                          {Hex("70"), Hex("41 01 0C") + QByteArray(kPageSize, '\0') + Hex("70"), Hex("70")},
                          {Hex("80 0C"), Hex("00 0C"), Hex("80 0C")}},
                      TChipFaultCase{"busy_after_erase",
                                     {QStringLiteral("--busy"), QStringLiteral("1@erase")},
                                     {},
                                     {Hex("A7 D0 70"), Hex("70")},
                                     {Hex("00 0C"), Hex("80 0C")}},
                      TChipFaultCase{"program_error",
                                     {QStringLiteral("--program-error"), QStringLiteral("0xC0000")},
                                     QByteArray(kPageSize, '\0'),
                                     {Hex("70"), Hex("FF 00 0C")},
                                     {Hex("90 0C"), Hex("F0 F1 F2")}},
                      TChipFaultCase{"erase_error",
                                     {QStringLiteral("--erase-error")},
                                     {},
                                     {Hex("A7 D0 70"), Hex("FF 00 0C")},
                                     {Hex("A0 0C"), Hex("F0 F1 F2")}},
                      TChipFaultCase{"check_mismatch_twice",
                                     {QStringLiteral("--check-mismatch"), QStringLiteral("2")},
                                     QByteArray(kPageSize, '\0'),
                                     {Hex("FD"), Hex("FD"), Hex("FD")},
                                     {Inverted(ZeroCheck()), Inverted(ZeroCheck()), ZeroCheck()}}),
    [](const ::testing::TestParamInfo<TChipFaultCase>& info) { return std::string(info.param.name); });

TEST_F(ChipLoaderTest, BytesAtAnotherSpeedAreLineGarbage) {
    Start({QStringLiteral("--split"), QStringLiteral("status:2:300")});
    // The chip listens at 9600: a synchronisation at 38400 never reaches it. (The simulator
    // judges the speed when it reads; the test waits for that before changing back.)
    s.port.SetLine(38400);
    s.port.Write(QByteArray(16, '\0') + Hex("B0"));
    ASSERT_TRUE(s.sim.WaitForLog(QStringLiteral("garbage: the program's side is at 38400")));
    s.port.SetLine(9600);
    s.port.Write(QByteArray(16, '\0') + Hex("B0") + Hex("FB"));
    EXPECT_EQ(s.port.Read(9), Hex("B0") + QByteArray("VER.1.00"));
    // A reply sent while the program listens at another speed arrives as a framing-error NUL:
    // the status comes in two pieces, and the program changes its speed between them.
    s.port.Write(IdCheck(kId) + Hex("70"));
    EXPECT_EQ(s.port.Read(1), Hex("80"));
    s.port.SetLine(57600);
    // The second piece, sent while the program is at 57600, arrives as 0x00 in place of 0x0C.
    EXPECT_EQ(s.port.Read(1), Hex("00"));
    s.End();
}

TEST_F(ChipLoaderTest, LineTimingPacesEveryByte) {
    TSimSession timed;
    // Without --no-line-timing each byte is paced at the line speed. The time is recorded, not
    // asserted, and the log's nine tx entries are the 0xB0 echo and the eight version bytes.
    ASSERT_TRUE(timed.Start({QStringLiteral("--mode"), QStringLiteral("chip")}, 9600));
    const auto start = std::chrono::steady_clock::now();
    timed.port.Write(QByteArray(16, '\0') + Hex("B0"));
    ASSERT_EQ(timed.port.Read(1), Hex("B0"));
    timed.port.Write(Hex("FB"));
    EXPECT_EQ(timed.port.Read(8), QByteArray("VER.1.00"));
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("sync_and_version_ms_at_9600", std::to_string(ms));
    timed.End();
    // Paced replies leave one byte at a time.
    EXPECT_EQ(timed.sim.Log().count(QStringLiteral(" tx 9600 ")), 9);
}

} // namespace
