/*
 * Builds the window title; when minimised, percent 42 gives the name, two spaces and "42%".
 */
#include "operator/OperationObserver.h"

namespace {

const QString kTitle = QStringLiteral("DO Rururiz");

} // namespace

QString ProgressTitle(int percent, bool minimised) {
    if (!minimised)
        return kTitle;
    return kTitle + QStringLiteral("  ") +
           (percent == 100 ? QStringLiteral("Done") : QString::number(percent) + QLatin1Char('%'));
}
