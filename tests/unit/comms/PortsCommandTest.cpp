// flashprog-cli ports: what a script can rely on.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Runs the built command-line tool twice in the same QProcess, each run allowed 30 s. "ports
// --json" must exit 0 and print one JSON object holding a "serial_ports" array and a
// "usb_adapters" array. An unknown option must then exit with status 2.
TEST(PortsCommand, JsonListsPortsAndAdapters) {
    QProcess cli;
    cli.start(QStringLiteral(FLASHPROG_CLI), {"ports", "--json"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(cli.readAllStandardOutput(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    ASSERT_TRUE(o["serial_ports"].isArray());
    ASSERT_TRUE(o["usb_adapters"].isArray());
    for (const QJsonValue& v : o["serial_ports"].toArray()) {
        const QJsonObject p = v.toObject();
        EXPECT_TRUE(p["device"].isString());
        // A serial entry whose "com" is not null must be named "COM" plus that number, so com 3
        // gives "COM3". Entries with a null "com" are only checked for a string "device".
        if (!p["com"].isNull()) {
            EXPECT_EQ(p["name"].toString(), QStringLiteral("COM%1").arg(p["com"].toInt()));
        }
    }
    // Locations are read as doubles, so every adapter entry needs a positive numeric "location". A
    // missing or non-numeric one reads as 0 and fails.
    for (const QJsonValue& v : o["usb_adapters"].toArray())
        EXPECT_GT(v.toObject()["location"].toDouble(), 0);

    // The first run has finished, so the same QProcess object can be started again for the error
    // case.
    cli.start(QStringLiteral(FLASHPROG_CLI), {"ports", "--bogus"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 2);
}

} // namespace
