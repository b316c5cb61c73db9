/*
 * Builds the version strings from the build's FLASHPROG_VERSION and the running Qt version.
 */
#include "app/Version.h"

#include <QtGlobal>

QString ProgramVersion() {
    return QStringLiteral(FLASHPROG_VERSION);
}

QString VersionLine(const QString& program) {
    return QStringLiteral("%1 %2 (Qt %3)").arg(program, ProgramVersion(), QLatin1String(qVersion()));
}
