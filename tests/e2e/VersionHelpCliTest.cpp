// --version and --help of the three programs, as a user on a machine without a display runs
// them: they answer at once, on standard output, and end well.
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

namespace {

// The paths of the three executables come from preprocessor definitions.
const QString kWindow = QStringLiteral(FLASHPROG_WINDOW);
const QString kCli = QStringLiteral(FLASHPROG_CLI);
const QString kSim = QStringLiteral(FLASHSIM_PATH);

// The window must answer before it needs a display.
void WithoutDisplay() {
    // With no display variables and xcb forced, a program that tried to open a display would fail,
    // so the expected output and a zero exit show that it answered first. The change applies to
    // this test process's environment.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("QT_QPA_PLATFORM", "xcb");
}

TEST(VersionHelpCli, EveryProgramPrintsItsVersionAndTheQtItRunsOn) {
    WithoutDisplay();
    const struct {
        QString path;
        QString name;
    } programs[] = {{kWindow, "flashprog"}, {kCli, "flashprog-cli"}, {kSim, "flashsim"}};
    for (const auto& p : programs) {
        SCOPED_TRACE(qPrintable(p.name));
        const TProcessResult r = RunProcess(p.path, {"--version"});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        // qVersion() is the Qt version of this test process, so each program must report the same
        // Qt and the exact text "NAME 3.2 (Qt X)" with a single newline.
        EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("%1 3.2 (Qt %2)\n").arg(p.name, qVersion()));
    }
}

TEST(VersionHelpCli, HelpOfEachProgramAndEachCommand) {
    WithoutDisplay();
    const struct {
        QString path;
        QStringList args;
        const char* begins;
    } cases[] = {
        {kWindow, {"--help"}, "usage: flashprog [FILE [-IDHEX] [-CALFILE]]"},
        {kWindow, {"-h"}, "usage: flashprog [FILE"},
        {kCli, {"--help"}, "usage: flashprog-cli COMMAND"},
        {kCli, {"-h"}, "usage: flashprog-cli COMMAND"},
        {kCli, {"info", "--help"}, "usage: flashprog-cli info FILE"},
        {kCli, {"program", "-h"}, "usage: flashprog-cli program FILE"},
        {kCli, {"erase", "--help"}, "usage: flashprog-cli erase FILE"},
        {kCli, {"read", "--help"}, "usage: flashprog-cli read FILE"},
        {kCli, {"ports", "--help"}, "usage: flashprog-cli ports"},
        {kCli, {"doctor", "--help"}, "usage: flashprog-cli doctor"},
        // Asked anywhere among a command's arguments, help wins: nothing is started.
        {kCli,
         {"program", "missing.hex", "--port", "sim", "--yes", "--help"},
         "usage: flashprog-cli program FILE"},
        {kSim, {"--help"}, "Usage: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        const TProcessResult r = RunProcess(c.path, c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        // Only the start of the usage text is checked, and standard error must stay empty.
        EXPECT_TRUE(r.out.startsWith(c.begins)) << r.out.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    }
}

TEST(VersionHelpCli, CliUsageErrorsGoToStandardErrorWithTwo) {
    // No arguments, an unknown command and a misspelled option each end with code 2, nothing on
    // standard output and the usage line on standard error.
    for (const QStringList& args : {QStringList{}, QStringList{"bogus"}, QStringList{"--versions"}}) {
        SCOPED_TRACE(qPrintable(args.join(' ')));
        const TProcessResult r = RunProcess(kCli, args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.contains("usage: flashprog-cli COMMAND")) << r.err.constData();
    }
}

} // namespace
