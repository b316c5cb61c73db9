/*
 * Writes the timestamped line log to a file or to stderr. Open picks the stream, and Bytes and
 * Note each format one entry and pass it to Line, which puts the seconds since the construction
 * time in front. Until Open succeeds, every call does nothing.
 */
#include "sim/LineLog.h"

TLineLog::~TLineLog() {
    // stderr is shared with the rest of the process, so only a file that Open opened is closed
    // here.
    if (file_ && file_ != stderr)
        std::fclose(file_);
}

bool TLineLog::Open(const QString& path, QString& error) {
    file_ = path == QLatin1String("-") ? stderr : std::fopen(path.toLocal8Bit().constData(), "w");
    if (!file_) {
        error = QStringLiteral("cannot write the log %1").arg(path);
        return false;
    }
    // Line-buffered so that a test reading the log of a killed simulator sees every line.
    std::setvbuf(file_, nullptr, _IOLBF, 0);
    return true;
}

void TLineLog::Bytes(TSimTime at, const char* direction, int baud, const QByteArray& bytes,
                     const QString& remark) {
    if (!file_)
        return;
    QString text = QStringLiteral("%1 %2 %3")
                       .arg(QLatin1String(direction))
                       .arg(baud)
                       .arg(QString::fromLatin1(bytes.toHex(' ').toUpper()));
    if (!remark.isEmpty())
        text += QStringLiteral(" (%1)").arg(remark);
    Line(at, text);
}

void TLineLog::Note(TSimTime at, const QString& text) {
    if (file_)
        Line(at, QStringLiteral("-- %1").arg(text));
}

void TLineLog::Line(TSimTime at, const QString& text) {
    // The time is relative to start_, so an entry 1.25 s after it prints as 1.250000; callers
    // check file_ before reaching here.
    const double seconds = std::chrono::duration<double>(at - start_).count();
    std::fprintf(file_, "%.6f %s\n", seconds, text.toLocal8Bit().constData());
}
