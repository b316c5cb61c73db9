// The program's version: what the About box shows and what --version prints.
#pragma once

#include <QString>

QString ProgramVersion();
// "PROGRAM 3.2 (Qt 6.4.2)": the version line of each program, with the Qt it runs on.
QString VersionLine(const QString& program);
