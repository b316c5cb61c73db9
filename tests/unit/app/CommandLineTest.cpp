// The -ID and -CAL options of the program's command line.
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "tests/support/TempFiles.h"

namespace {

// Each case is parsed into a fresh state. Every accepted case must give the bytes 01 to 07, and
// idTexts must keep each pair as its two-character text.
TEST(CommandLine, IdOptionCases) {
    struct Case {
        QStringList parameters;
        bool idGiven;
    } cases[] = {
        {{"f.hex", "-ID01020304050607"}, true},
        {{"f.hex", "-id 01 02 03 04 05 06 07"}, true},
        {{"f.hex", "junk", "-Id0102030405060708"}, true}, // characters after the seventh pair are ignored
        {{"f.hex", "-ID 0102030405060a"}, false},          // lower-case hex digit
        {{"f.hex", "-ID010203040506"}, false},             // six pairs
        {{"f.hex", "-ID01020304050G07"}, false},
        {{"f.hex"}, false},
    };
    for (const Case& c : cases) {
        // Tags any failure with the parameters joined by spaces, so the failing case can be
        // identified.
        SCOPED_TRACE(qPrintable(c.parameters.join(' ')));
        TCommandLineState s;
        ParseCommandLine(c.parameters, s);
        EXPECT_EQ(s.idGiven, c.idGiven);
        if (c.idGiven) {
            EXPECT_EQ(s.idBytes, (std::array<uint8_t, 7>{1, 2, 3, 4, 5, 6, 7}));
            EXPECT_EQ(s.idTexts[6], "07");
        }
    }
}

// The path follows -cal with no space between them and must name a file that exists.
TEST(CommandLine, CalOptionOnlyForAnExistingFileAndIdAfterIt) {
    TTempFiles files;
    const QString cal = files.Write("cal.dat", "x");
    TCommandLineState s;
    // 0xAA in idBytes[0] shows that upper-case hex is read and that -ID is still parsed after
    // -cal.
    ParseCommandLine({"f.hex", "-cal" + cal, "-ID AABBCCDDEEFF00"}, s);
    EXPECT_TRUE(s.calGiven);
    EXPECT_EQ(s.calFileName, cal);
    EXPECT_TRUE(s.idGiven);
    EXPECT_EQ(s.idBytes[0], 0xAA);

    // A file that does not exist leaves calGiven false and also leaves calFileName empty.
    TCommandLineState missing;
    ParseCommandLine({"f.hex", "-CAL" + files.Path("none.dat")}, missing);
    EXPECT_FALSE(missing.calGiven);
    EXPECT_TRUE(missing.calFileName.isEmpty());

    // Resetting clears both flags and sets all seven ID bytes to zero.
    ResetCommandLineState(s);
    EXPECT_FALSE(s.idGiven);
    EXPECT_FALSE(s.calGiven);
    EXPECT_EQ(s.idBytes, (std::array<uint8_t, 7>{}));
}

// StartActionOf acts on --version, --help and -h only when they are the first parameter, and it
// matches them case-sensitively.
TEST(CommandLine, VersionAndHelpOnlyWhereTheFileNameStands) {
    const struct {
        QStringList parameters;
        TStartAction action;
    } cases[] = {
        {{}, TStartAction::Window},
        {{"--version"}, TStartAction::Version},
        {{"--help"}, TStartAction::Help},
        {{"-h"}, TStartAction::Help},
        {{"--version", "f.hex"}, TStartAction::Version},
        // After the file name they are ignored like any unknown parameter, so a -ID or -CAL
        // next to them still counts.
        {{"f.hex", "--version"}, TStartAction::Window},
        {{"f.hex", "-h", "-ID01020304050607"}, TStartAction::Window},
        {{"--VERSION"}, TStartAction::Window}, // a file of that name
        {{"-H"}, TStartAction::Window},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.parameters.join(' ')));
        EXPECT_EQ(StartActionOf(c.parameters), c.action);
    }
    // This confirms, through ParseCommandLine itself, the Window case above where -h comes after
    // the file name.
    TCommandLineState s;
    ParseCommandLine({"f.hex", "-h", "-ID01020304050607"}, s);
    EXPECT_TRUE(s.idGiven);
}

} // namespace
