// The operator's stored link choices. They live with the program's other settings: the
// registry key HKEY_CURRENT_USER\Norlacor\Settings on Windows, elsewhere the INI file
// "Norlacor" in the user's configuration folder, group "Settings". Values are decimal text;
// a missing value or one that is not a number reads as the default.
#pragma once

#include "comms/ConnectionSetup.h"

#include <QSettings>
#include <QString>
#include <cstdint>
#include <memory>

// The settings store, opened in the "Settings" group.
std::unique_ptr<QSettings> OpenUserSettings();
int32_t ReadSettingNumber(const QString& name, int32_t defaultValue);
void WriteSettingNumber(const QString& name, int32_t value);

// "ComPort": n of COMn, default 1. Kept as stored, even when no such port exists.
int32_t ReadComPort();
void WriteComPort(int32_t comNumber);
// "BaudRate": index of the RS-232 boot-loader speed (0 = 9600, 1 = 19200, 2 = 38400),
// default 2. Read as 0 .. 2: above 2 counts as 2, a negative value as the first entry.
int32_t ReadBaudRateIndex();
void WriteBaudRateIndex(int32_t index);
// "IgnoreUsbPorts": 1 when the kit's USB adapter is not to be looked for; default 0.
bool ReadIgnoreUsbPorts();
void WriteIgnoreUsbPorts(bool ignore);
// "ComPortPath": a device opened instead of the COM number (a simulated card's pty, a by-id
// link); empty, the default, leaves the COM number in use. Text, not a number.
QString ReadComPortPath();
void WriteComPortPath(const QString& path);
// "JobLog": the file the window appends a record of every job to; empty, the default: none.
QString ReadJobLog();
void WriteJobLog(const QString& path);

// The link choices as the settings hold them; the front ends read them, never the engine.
TLinkOptions StoredLinkOptions();
