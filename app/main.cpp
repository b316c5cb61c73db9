// flashprog: the flash programmer's window.
#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/Version.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Answered before the application exists, so they work without a display.
    QStringList parameters;
    for (int i = 1; i < argc; ++i)
        parameters << QString::fromLocal8Bit(argv[i]);
    // Version and Help print to stdout and return 0 before any QApplication is built, so they need
    // no display; only Window goes on to build the form.
    switch (StartActionOf(parameters)) {
    case TStartAction::Version:
        std::printf("%s\n", qPrintable(VersionLine(QStringLiteral("flashprog"))));
        return 0;
    case TStartAction::Help:
        std::fputs(qPrintable(WindowUsage()), stdout);
        return 0;
    case TStartAction::Window:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Flash Programmer"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/FlashProg.png")));
    // mid(1) drops the program name, so the form receives only the parameters that follow it.
    TMainForm form(QApplication::arguments().mid(1));
    form.show();
    return QApplication::exec();
}
