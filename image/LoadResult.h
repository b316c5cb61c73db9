// What loading a firmware file found: the load status, and what the operator is to read about
// it, in the order and the form it is to be shown. The loaders and the checks only find; the
// front end that opened the file tells.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

enum LoadStatus : uint8_t {
    lsNotLoaded = 0,
    lsOk = 1,
    lsBadRecord = 2,
    lsBadAddress = 3,
    lsUnknownLayout = 4,
    lsNoProductInfo = 5,
    lsChecksumMismatch = 6,
    lsNoEof = 7,
};

const char* LoadStatusName(LoadStatus status);
// The operator's text for a failed load; empty for lsOk.
QString LoadStatusReport(LoadStatus status);

// The message window's error kind, or a plain message box with the program's own caption.
enum class TLoadMessageKind : uint8_t { Error, PlainBox };

struct TLoadMessage {
    TLoadMessageKind kind = TLoadMessageKind::Error;
    QString text;
};

using TLoadMessages = QList<TLoadMessage>;

// Nodiscard: a result dropped on the floor is a failure nobody hears of.
struct [[nodiscard]] TLoadResult {
    LoadStatus status = lsNotLoaded;
    TLoadMessages messages; // empty: the operator has nothing to read about this load
};
