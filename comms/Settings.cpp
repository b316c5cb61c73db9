/*
 * Reads and writes the link choices as named values in the per-user settings store. Every accessor
 * opens a fresh store through OpenUserSettings, so each read or write stands alone and no
 * QSettings object is kept between calls. Numbers pass through ReadSettingNumber and
 * WriteSettingNumber as decimal text, while the two paths are read and written as text directly.
 */
#include "comms/Settings.h"

#include <algorithm>

std::unique_ptr<QSettings> OpenUserSettings() {
#ifdef Q_OS_WIN
    // In the native format on Windows the values go under this registry key, and the beginGroup
    // below adds the Settings subkey.
    auto settings = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Norlacor"), QSettings::NativeFormat);
#else
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norlacor"));
#endif
    settings->beginGroup(QStringLiteral("Settings"));
    return settings;
}

int32_t ReadSettingNumber(const QString& name, int32_t defaultValue) {
    bool ok = false;
    // Going through toString first accepts a number stored as text or as an integer. A missing
    // value or one like "abc" sets ok to false, so defaultValue is returned.
    const int32_t value = OpenUserSettings()->value(name).toString().toInt(&ok);
    return ok ? value : defaultValue;
}

// Always written as text, so the registry holds a string value as the other tools expect.
void WriteSettingNumber(const QString& name, int32_t value) {
    OpenUserSettings()->setValue(name, QString::number(value));
}

int32_t ReadComPort() {
    return ReadSettingNumber(QStringLiteral("ComPort"), 1);
}

void WriteComPort(int32_t comNumber) {
    WriteSettingNumber(QStringLiteral("ComPort"), comNumber);
}

int32_t ReadBaudRateIndex() {
    // A stored 5 reads as 2 and a stored -1 as 0, so callers can index the three-entry speed table
    // without a check.
    return std::clamp(ReadSettingNumber(QStringLiteral("BaudRate"), 2), 0, 2);
}

void WriteBaudRateIndex(int32_t index) {
    WriteSettingNumber(QStringLiteral("BaudRate"), index);
}

bool ReadIgnoreUsbPorts() {
    return ReadSettingNumber(QStringLiteral("IgnoreUsbPorts"), 0) == 1;
}

void WriteIgnoreUsbPorts(bool ignore) {
    WriteSettingNumber(QStringLiteral("IgnoreUsbPorts"), ignore ? 1 : 0);
}

QString ReadComPortPath() {
    return OpenUserSettings()->value(QStringLiteral("ComPortPath")).toString();
}

void WriteComPortPath(const QString& path) {
    OpenUserSettings()->setValue(QStringLiteral("ComPortPath"), path);
}

QString ReadJobLog() {
    return OpenUserSettings()->value(QStringLiteral("JobLog")).toString();
}

void WriteJobLog(const QString& path) {
    OpenUserSettings()->setValue(QStringLiteral("JobLog"), path);
}

TLinkOptions StoredLinkOptions() {
    TLinkOptions options;
    options.port.comPort = ReadComPort();
    options.port.devicePath = ReadComPortPath();
    options.baudIndex = ReadBaudRateIndex();
    options.ignoreUsbPorts = ReadIgnoreUsbPorts();
    return options;
}
