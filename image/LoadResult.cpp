/*
 * Maps each LoadStatus to its enumerator name and to the text the operator reads about a failed
 * load.
 */
#include "image/LoadResult.h"

const char* LoadStatusName(LoadStatus status) {
    static const char* const names[] = {
        "lsNotLoaded",        "lsOk",   "lsBadRecord", "lsBadAddress", "lsUnknownLayout", "lsNoProductInfo",
        "lsChecksumMismatch", "lsNoEof"};
    // The names sit in enum order, so the status indexes them directly; a value past lsNoEof gives
    // "?".
    return status <= lsNoEof ? names[status] : "?";
}

QString LoadStatusReport(LoadStatus status) {
    switch (status) {
    case lsNotLoaded:
        return QStringLiteral("Could Not Open File");
    case lsOk:
        return {};
    case lsBadRecord:
        return QStringLiteral("Invalid record identifier");
    case lsBadAddress:
        return QStringLiteral("Invalid Address");
    case lsUnknownLayout:
        return QStringLiteral("Invalid Processor");
    case lsNoProductInfo:
        return QStringLiteral("Invalid File");
    case lsChecksumMismatch:
        return QStringLiteral("Failed To Open File");
    case lsNoEof:
        return QStringLiteral("EOF Not Found");
    }
    // Reached only by a value outside the enumerators, which reports nothing, just like lsOk.
    return {};
}
