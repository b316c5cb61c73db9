/*
 * Writes test files into a QTemporaryDir that is removed along with the object, and first creates
 * any subdirectories that a name such as "a/b.hex" needs.
 */
#include "tests/support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString TTempFiles::Write(const QString& name, const QByteArray& content) {
    const QString path = dir_.filePath(name);
    QFileInfo(path).dir().mkpath(QStringLiteral("."));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write test file %s", qPrintable(path));
    return path;
}
