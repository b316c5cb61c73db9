// flashprog-cli's port against the stored settings: a stored COM port that names no port with
// nobody at a terminal to pick another, and a port given on the command line.
#include "tests/e2e/OperationRun.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFiles.h"
#include "tools/ExampleImages.h"
#include "tools/HexWriter.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Programs a small controller image with the settings file given, which stands in for the
// user's configuration folder's, and hands back every JSON event printed.
TProcessResult ProgramWithSettings(const QByteArray& settings, const QStringList& more,
                                   QList<QJsonObject>& events) {
    TTempFiles files;
    const QString hex =
        files.Write(QStringLiteral("firmware.hex"), WriteIntelHex(BuildExampleImage(ControllerExample(4))));
    files.Write(QStringLiteral("Norlacor.ini"), settings);
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFileInfo(hex).absolutePath().toLocal8Bit());
    const TProcessResult r = RunProcess(
        QStringLiteral(FLASHPROG_CLI),
        QStringList{QStringLiteral("program"), hex, QStringLiteral("--yes"), QStringLiteral("--json")} +
            more);
    qputenv("XDG_CONFIG_HOME", configHome);
    for (const QByteArray& line : r.out.split('\n'))
        events << QJsonDocument::fromJson(line).object();
    return r;
}

QStringList Errors(const QList<QJsonObject>& events) {
    QStringList errors;
    for (const QJsonObject& o : events)
        if (o[QStringLiteral("kind")].toString() == QStringLiteral("error"))
            errors << o[QStringLiteral("text")].toString();
    return errors;
}

TEST(PortChoiceCli, AStoredPortZeroIsCancelledWithoutATerminal) {
    QList<QJsonObject> events;
    const TProcessResult r = ProgramWithSettings("[Settings]\nComPort=0\nIgnoreUsbPorts=1\n", {}, events);
    QJsonObject question;
    for (const QJsonObject& o : events)
        if (o[QStringLiteral("caption")].toString() == QStringLiteral("Select Port"))
            question = o;
    EXPECT_EQ(question[QStringLiteral("text")].toString(),
              "The configured serial port is not valid. Please choose another port.");
    EXPECT_EQ(question[QStringLiteral("answer")].toString(), "Cancel");
    EXPECT_TRUE(Errors(events).contains(QStringLiteral("Error - Unable to open the selected COM PORT 0")))
        << r.out.constData();
    EXPECT_EQ(r.exitCode, 4) << r.err.constData(); // the link could not be set up
}

// The window keeps a device it opens by path (a pty, a by-id link) beside the COM number; a
// COM port given on the command line is opened instead of it.
TEST(PortChoiceCli, AGivenComPortWinsOverAStoredDevicePath) {
    QList<QJsonObject> events;
    const TProcessResult r =
        ProgramWithSettings("[Settings]\nComPort=1\nComPortPath=/nonexistent/stored-pty\n",
                            {QStringLiteral("--port"), QStringLiteral("COM96")}, events);
    EXPECT_EQ(Errors(events).value(0), QStringLiteral("Error - Unable to open the selected COM PORT 96"))
        << r.out.constData();
    EXPECT_EQ(r.exitCode, 4) << r.err.constData();
}

} // namespace
