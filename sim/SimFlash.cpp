/*
 * Creates, loads and saves the simulated flash as a plain byte vector of the image size.
 */
#include "sim/SimFlash.h"

#include "image/ProgramImage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TSimFlash BlankFlash() {
    // Every byte is 0xFF, the erased state.
    return TSimFlash(kImageSize, 0xFF);
}

bool LoadRawFlash(const QString& path, TSimFlash& flash, QString& error) {
    QFile file(path);
    // Only a regular file: a pipe or a device could block the start for ever.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    // Reading one byte more than the image size detects an oversized file without reading all of
    // it; a shorter file overwrites only its own length and leaves the rest of the flash as it
    // was.
    const QByteArray data = file.read(kImageSize + 1);
    if (data.size() > kImageSize) {
        error = QStringLiteral("%1 is larger than the 1 MiB flash").arg(path);
        return false;
    }
    // flash must already be at least the image size, as BlankFlash makes it.
    std::copy(data.begin(), data.end(), flash.begin());
    return true;
}

bool SaveFlash(const QString& path, const TSimFlash& flash, QString& error) {
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(flash.data()), static_cast<qint64>(flash.size())) !=
            static_cast<qint64>(flash.size()) ||
        !file.commit()) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}
