// A subcommand's arguments against its options: what is taken, and which argument a usage
// error names, as typed.
#include "cli/CommandArgs.h"

#include <gtest/gtest.h>

namespace {

const TOptionRow kOptions[] = {
    {"port", "PORT", "the link"},
    {"baud", "9600|19200|38400", "the speed"},
    {"yes", nullptr, "answer yes"},
    {"json", nullptr, "as JSON"},
};

TEST(CommandArgs, WhatIsTakenAndWhichArgumentIsWrong) {
    const struct {
        QStringList args;
        QString unexpected;
        QStringList positional;
        QString port;
        bool help;
    } cases[] = {
        {{"f.hex", "--port", "COM1", "--yes"}, "", {"f.hex"}, "COM1", false},
        {{"--port", "COM1", "--port", "sim", "f.hex"}, "", {"f.hex"}, "sim", false},
        {{"--port=usb", "f.hex", "g.hex"}, "", {"f.hex", "g.hex"}, "usb", false},
        {{"-", "--json"}, "", {"-"}, "", false},
        // An option's value is taken as it comes, even when it looks like an option.
        {{"--port", "--json"}, "", {}, "--json", false},
        {{"f.hex", "--bogus"}, "--bogus", {"f.hex"}, "", false},
        {{"-x", "f.hex"}, "-x", {"f.hex"}, "", false},
        {{"--port", "--bogus", "--zz=1"}, "--zz=1", {}, "--bogus", false},
        {{"f.hex", "--port"}, "--port", {"f.hex"}, "", false},
        {{"--json=1", "f.hex"}, "--json=1", {"f.hex"}, "", false},
        // Help is asked anywhere, even beside a wrong argument.
        {{"f.hex", "--bogus", "-h"}, "--bogus", {"f.hex"}, "", true},
        {{"--help"}, "", {}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        const TCommandArgs args(kOptions, c.args);
        EXPECT_EQ(args.Unexpected(), c.unexpected);
        EXPECT_EQ(args.Positional(), c.positional);
        EXPECT_EQ(args.Value("port"), c.port);
        EXPECT_EQ(args.HelpAsked(), c.help);
    }
}

TEST(CommandArgs, HelpListsTheOptionsWithoutTheParsersUsageLine) {
    const QString help = TCommandArgs(kOptions, {}).OptionsHelp();
    EXPECT_TRUE(help.startsWith(QStringLiteral("\nOptions:\n"))) << qPrintable(help);
    for (const char* option : {"--port <PORT>", "--baud <9600|19200|38400>", "--yes", "--json", "-h, --help"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    EXPECT_FALSE(help.contains(QLatin1String("--help-all")));
}

} // namespace
