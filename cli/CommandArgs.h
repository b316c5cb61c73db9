// A subcommand's arguments, parsed against its table of options and -h/--help.
#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <span>

struct TOptionRow {
    const char* name;
    const char* valueName; // nullptr: a flag
    const char* help;
};

class TCommandArgs {
public:
    TCommandArgs(std::span<const TOptionRow> options, const QStringList& args);

    // Asked anywhere among the arguments, even beside a wrong one.
    bool HelpAsked() const { return parser_.isSet(QStringLiteral("help")); }
    // The "Options:" part of the command's help.
    QString OptionsHelp() const;
    // Empty when parsed; else the argument, as typed, that is no option of the command, lacks
    // its value or gives a flag one.
    QString Unexpected() const { return unexpected_; }

    bool IsSet(const char* name) const { return parser_.isSet(QString::fromLatin1(name)); }
    QString Value(const char* name) const { return parser_.value(QString::fromLatin1(name)); }
    QStringList Values(const char* name) const { return parser_.values(QString::fromLatin1(name)); }
    QStringList Positional() const { return parser_.positionalArguments(); }

private:
    QCommandLineParser parser_;
    QString unexpected_;
};
