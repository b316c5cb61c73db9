// The stored link choices: defaults, clamping, and decimal text in the store.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "comms/Settings.h"

namespace {

// Each test points user-scope INI settings at its own fresh temporary directory, so reads start
// from nothing and writes stay out of the real store. Store writes raw text, bypassing the typed
// writers, to feed the readers bad values.
struct TSettingsFixture : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path()); }
    void Store(const QString& name, const QString& text) { OpenUserSettings()->setValue(name, text); }
};

// The defaults are COM port 1, baud index 2, and USB ports not ignored. Stored text that is not a
// decimal number falls back to these same defaults instead of failing.
TEST_F(TSettingsFixture, DefaultsWhenMissingOrNotANumber) {
    EXPECT_EQ(ReadComPort(), 1);
    EXPECT_EQ(ReadBaudRateIndex(), 2);
    EXPECT_FALSE(ReadIgnoreUsbPorts());
    Store("ComPort", "three");
    Store("BaudRate", "");
    Store("IgnoreUsbPorts", "yes");
    EXPECT_EQ(ReadComPort(), 1);
    EXPECT_EQ(ReadBaudRateIndex(), 2);
    EXPECT_FALSE(ReadIgnoreUsbPorts());
}

// Out-of-range indices are clamped, not rejected: 7 reads as 2, the highest index accepted, and -1
// reads as 0.
TEST_F(TSettingsFixture, BaudRateIndexIsReadWithinTheList) {
    const struct {
        const char* stored;
        int32_t read;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"7", 2}, {"-1", 0}};
    for (const auto& c : cases) {
        Store("BaudRate", c.stored);
        EXPECT_EQ(ReadBaudRateIndex(), c.read) << c.stored;
    }
}

// Values written through the typed writers read back unchanged, and a boolean can be switched back
// to false.
TEST_F(TSettingsFixture, WrittenAsDecimalTextInGroupSettings) {
    WriteComPort(12);
    WriteBaudRateIndex(0);
    WriteIgnoreUsbPorts(true);
    EXPECT_EQ(ReadComPort(), 12);
    EXPECT_EQ(ReadBaudRateIndex(), 0);
    EXPECT_TRUE(ReadIgnoreUsbPorts());
    WriteIgnoreUsbPorts(false);
    EXPECT_FALSE(ReadIgnoreUsbPorts());

    // The file must sit in the temporary directory under the fixed base name. The values must be
    // stored as decimal text under the Settings group, with false as "0".
    const QString file = OpenUserSettings()->fileName();
    EXPECT_EQ(QFileInfo(file).dir().path(), dir.path());
    EXPECT_EQ(QFileInfo(file).completeBaseName(), "Norlacor");
    QSettings raw(file, QSettings::IniFormat);
    EXPECT_EQ(raw.value("Settings/ComPort").toString(), "12");
    EXPECT_EQ(raw.value("Settings/IgnoreUsbPorts").toString(), "0");
}

} // namespace
