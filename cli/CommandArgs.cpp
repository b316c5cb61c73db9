#include "cli/CommandArgs.h"

namespace {

// The parser names a wrong option without its dashes; the messages quote the argument as typed.
QString Offending(std::span<const TOptionRow> options, const QStringList& args, const QStringList& unknown) {
    const auto isFlag = [&](const QString& name) {
        for (const TOptionRow& row : options)
            if (name == QLatin1String(row.name))
                return row.valueName == nullptr;
        return name == QLatin1String("h") || name == QLatin1String("help");
    };
    for (const QString& arg : args) {
        if (arg == QLatin1String("--"))
            break;
        if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-')))
            continue;
        const QString name =
            arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
        if (unknown.contains(name) || (arg.contains(QLatin1Char('=')) && isFlag(name)))
            return arg;
    }
    return args.last(); // the last option lacks its value
}

} // namespace

TCommandArgs::TCommandArgs(std::span<const TOptionRow> options, const QStringList& args) {
    // "-x" is one unknown option, not the letters x: the message names it as typed.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const TOptionRow& row : options) {
        QCommandLineOption option(QString::fromLatin1(row.name), QString::fromLatin1(row.help));
        if (row.valueName)
            option.setValueName(QString::fromLatin1(row.valueName));
        parser_.addOption(option);
    }
    parser_.addOption(
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("this help")));
    // The parser takes the first argument for the program's name.
    if (!parser_.parse(QStringList{QString()} + args))
        unexpected_ = Offending(options, args, parser_.unknownOptionNames());
}

QString TCommandArgs::OptionsHelp() const {
    // The parser's help begins with its own usage line, which the caller's replaces.
    const QString text = parser_.helpText();
    return text.mid(text.indexOf(QLatin1Char('\n')) + 1);
}
