// What the line faults make of the card's replies, and how a session starts and ends.
#include "tests/support/RunProcess.h"
#include "tests/unit/sim/SimSession.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The options, every byte the program should receive, and text the log must contain; the empty
// default matches any log.
struct TLineFaultCase {
    const char* name;
    QStringList args;
    QByteArray expected; // everything the program receives
    const char* logged = "";
};

class LineFaultTest : public ::testing::TestWithParam<TLineFaultCase> {};

// Synchronisation check, two status reads and the version, sent at once at 9600.
TEST_P(LineFaultTest, ShapesTheReplies) {
    const TLineFaultCase& c = GetParam();
    TSimSession s;
    ASSERT_TRUE(s.Start(
        QStringList{QStringLiteral("--mode"), QStringLiteral("chip"), QStringLiteral("--no-line-timing")} +
            c.args,
        9600));
    // All four commands go in one write, so the faults act on one stream of replies: sync, status,
    // status, version.
    s.port.Write(QByteArray(16, '\0') + Hex("B0 70 70 FB"));
    EXPECT_EQ(s.port.Read(static_cast<int>(c.expected.size())).toHex(' '), c.expected.toHex(' '));
    // A one-byte read with a 200 limit must come back empty, so no fault added bytes beyond those
    // expected.
    EXPECT_EQ(s.port.Read(1, 200).toHex(' '), "") << "nothing more";
    s.End();
    EXPECT_TRUE(s.sim.Log().contains(QString::fromLatin1(c.logged))) << s.sim.Log().toStdString();
}

// The boot version the chip reports when no --boot-version is given; with no ID check both status
// reads give 80 00.
const QByteArray kVersion("VER.1.00");

// Counts start at 1 and run over the replies of one kind, or of every kind with any, so any@3 is
// the second status. --corrupt flips every bit of one byte, by default the middle one: byte 4 of
// the version, 0x31, becomes 0xCE, and in combined byte 0 of the second status, 0x80, becomes
// 0x7F. silent_from loses the named reply and all after it, drop only that one.
INSTANTIATE_TEST_SUITE_P(
    Faults, LineFaultTest,
    ::testing::Values(TLineFaultCase{"none", {}, Hex("B0 80 00 80 00") + kVersion},
                      TLineFaultCase{"silent", {QStringLiteral("--silent")}, {}, "silent: sync not sent"},
                      TLineFaultCase{"silent_from",
                                     {QStringLiteral("--silent-from"), QStringLiteral("status@2")},
                                     Hex("B0 80 00")},
                      TLineFaultCase{"drop",
                                     {QStringLiteral("--drop"), QStringLiteral("status@2")},
                                     Hex("B0 80 00") + kVersion,
                                     "dropped: status"},
                      TLineFaultCase{"drop_any_third",
                                     {QStringLiteral("--drop"), QStringLiteral("any@3")},
                                     Hex("B0 80 00") + kVersion},
                      TLineFaultCase{"drop_every_status",
                                     {QStringLiteral("--drop"), QStringLiteral("status@*")},
                                     Hex("B0") + kVersion},
                      TLineFaultCase{"corrupt_byte",
                                     {QStringLiteral("--corrupt"), QStringLiteral("status:1")},
                                     Hex("B0 80 FF 80 00") + kVersion,
                                     "corrupted byte 1 of status"},
                      TLineFaultCase{"corrupt_middle",
                                     {QStringLiteral("--corrupt"), QStringLiteral("version")},
                                     Hex("B0 80 00 80 00 56 45 52 2E CE 2E 30 30")},
                      TLineFaultCase{"wrong_echo",
                                     {QStringLiteral("--wrong-echo"), QStringLiteral("sync")},
                                     Hex("B1 80 00 80 00") + kVersion},
                      TLineFaultCase{"stray",
                                     {QStringLiteral("--stray"), QStringLiteral("status@2")},
                                     Hex("B0 80 00 FF 80 00") + kVersion,
                                     "stray bytes before status"},
                      TLineFaultCase{"surplus",
                                     {QStringLiteral("--surplus"), QStringLiteral("sync:AA55")},
                                     Hex("B0 AA 55 80 00 80 00") + kVersion},
                      TLineFaultCase{"split",
                                     {QStringLiteral("--split"), QStringLiteral("version:4:5")},
                                     Hex("B0 80 00 80 00") + kVersion,
                                     "version split in 4 pieces"},
                      TLineFaultCase{"combined",
                                     {QStringLiteral("--drop"), QStringLiteral("sync"),
                                      QStringLiteral("--stray"), QStringLiteral("version:0102"),
                                      QStringLiteral("--corrupt"), QStringLiteral("status@2:0")},
                                     Hex("80 00 7F 00 01 02") + kVersion}),
    [](const ::testing::TestParamInfo<TLineFaultCase>& info) { return std::string(info.param.name); });

// --unplug at the second status: the first is answered, the second hangs the line up, and the
// simulator still exits 0 with a full-size flash dump.
TEST(SimSessionTest, PullingTheCableEndsTheSession) {
    TSimSession s;
    ASSERT_TRUE(s.Start(
        {QStringLiteral("--no-line-timing"), QStringLiteral("--unplug"), QStringLiteral("status@2")}, 9600));
    s.port.Write(QByteArray(16, '\0') + Hex("B0"));
    EXPECT_EQ(s.port.Read(1), Hex("B0"));
    EXPECT_EQ(s.Ask(Hex("70"), 2), Hex("80 00"));
    // (Bytes still unread when the cable goes are lost with it, so the program reads first.)
    s.port.Write(Hex("70"));
    EXPECT_TRUE(s.port.HungUp());
    EXPECT_EQ(s.sim.WaitForExit(), 0);
    EXPECT_EQ(s.sim.Flash().size(), kImageSize);
}

TEST(SimSessionTest, WaitsForTrafficBeforeAClosedPortEndsTheSession) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttySIM"));
    TSimSession s;
    // --link puts a symbolic link to the simulator's pty slave at the given path, so the port is
    // opened by that name.
    ASSERT_TRUE(s.sim.Start({QStringLiteral("--link"), link, QStringLiteral("--no-line-timing")}));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), s.sim.SlavePath());
    // Opening and closing without a byte, as a port probe does, is not a session.
    ASSERT_TRUE(s.port.Open(link, 9600));
    s.port.Close();
    // The second open carries traffic, and the loader answers it.
    ASSERT_TRUE(s.port.Open(link, 9600));
    s.port.Write(QByteArray(16, '\0') + Hex("B0"));
    EXPECT_EQ(s.port.Read(1), Hex("B0"));
    s.End();
    EXPECT_FALSE(QFileInfo::exists(link)) << "the link goes with the simulator";
}

// No program ever connects: after the 0.2 timeout the simulator exits with 3, and with no preload
// its flash is all 0xFF.
TEST(SimSessionTest, TimeOutEndsASessionThatNeverCame) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("--timeout"), QStringLiteral("0.2")}));
    EXPECT_EQ(sim.WaitForExit(), 3);
    EXPECT_EQ(sim.Flash(), QByteArray(kImageSize, '\xFF'));
}

TEST(SimSessionTest, RefusesBadCommandLines) {
    // Each list holds one bad piece: an unknown mode, protocol or reply kind, a count of 0, a
    // split into one piece, stray bytes that are not whole hex bytes, an ID code of two bytes
    // where seven are needed, an address past the 20-bit range, a negative timeout, a word where a
    // number goes, and a stray positional argument.
    const QStringList cases[] = {
        {QStringLiteral("--mode"), QStringLiteral("bogus")},
        {QStringLiteral("--protocol"), QStringLiteral("xmodem")},
        {QStringLiteral("--drop"), QStringLiteral("nosuchreply")},
        {QStringLiteral("--drop"), QStringLiteral("status@0")},
        {QStringLiteral("--split"), QStringLiteral("read:1")},
        {QStringLiteral("--stray"), QStringLiteral("read:ABC")},
        {QStringLiteral("--wrong-echo"), QStringLiteral("status")},
        {QStringLiteral("--busy"), QStringLiteral("0")},
        {QStringLiteral("--busy"), QStringLiteral("2@0xC0080")},
        {QStringLiteral("--program-error"), QStringLiteral("0x100000")},
        {QStringLiteral("--id-code"), QStringLiteral("0102")},
        {QStringLiteral("--subsystems"), QStringLiteral("1")},
        {QStringLiteral("--dil"), QStringLiteral("16")},
        {QStringLiteral("--timeout"), QStringLiteral("-1")},
        {QStringLiteral("--erase-ms"), QStringLiteral("soon")},
        {QStringLiteral("extra")},
    };
    for (const QStringList& args : cases) {
        // Each must exit 2 with a message starting flashsim: on stderr, and must not print READY
        // on stdout.
        const TProcessResult r = RunProcess(QStringLiteral(FLASHSIM_PATH), args, 10000);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("flashsim: ")) << r.err.constData();
        EXPECT_FALSE(r.out.contains("READY"));
    }
    // A preload file that cannot be read exits 1, not the 2 of a bad command line.
    const TProcessResult missing = RunProcess(QStringLiteral(FLASHSIM_PATH),
                                              {QStringLiteral("--preload"), QStringLiteral("/nonexistent")});
    EXPECT_EQ(missing.exitCode, 1);
}

} // namespace
