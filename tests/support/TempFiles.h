// Files for loader tests, in a directory that disappears with the test.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TTempFiles {
public:
    // Writes content to name inside the temporary directory and returns its path.
    QString Write(const QString& name, const QByteArray& content);
    QString Path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};
