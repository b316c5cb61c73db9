// The --log file: every chunk of bytes on the line with the time it appeared, its direction
// and speed, and the simulator's remarks. One line each:
//   <seconds since start> rx|tx|-- <baud> <hex bytes> [(garbage: ...)]
#pragma once

#include "sim/SimDevice.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

class TLineLog {
public:
    explicit TLineLog(TSimTime start) : start_(start) {}
    ~TLineLog();
    TLineLog(const TLineLog&) = delete;
    TLineLog& operator=(const TLineLog&) = delete;

    // "-" logs to stderr. Without Open nothing is logged.
    bool Open(const QString& path, QString& error);
    void Bytes(TSimTime at, const char* direction, int baud, const QByteArray& bytes,
               const QString& remark = {});
    void Note(TSimTime at, const QString& text);

private:
    void Line(TSimTime at, const QString& text);

    TSimTime start_;
    std::FILE* file_ = nullptr;
};
