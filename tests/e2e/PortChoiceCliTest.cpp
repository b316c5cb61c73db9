// flashprog-cli with a stored COM port that names no port and nobody at a terminal to pick
// another: the port question is cancelled and the run fails as an unopenable port does.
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

TEST(PortChoiceCli, AStoredPortZeroIsCancelledWithoutATerminal) {
    TTempFiles files;
    const QString hex =
        files.Write(QStringLiteral("firmware.hex"), WriteIntelHex(BuildExampleImage(ControllerExample(4))));
    // The settings file in the same folder, which stands in for the user's configuration folder.
    files.Write(QStringLiteral("Norlacor.ini"), "[Settings]\nComPort=0\nIgnoreUsbPorts=1\n");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFileInfo(hex).absolutePath().toLocal8Bit());
    const TProcessResult r =
        RunProcess(QStringLiteral(FLASHPROG_CLI),
                   {QStringLiteral("program"), hex, QStringLiteral("--yes"), QStringLiteral("--json")});
    qputenv("XDG_CONFIG_HOME", configHome);

    QJsonObject question;
    QStringList errors;
    for (const QByteArray& line : r.out.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o[QStringLiteral("caption")].toString() == QStringLiteral("Select Port"))
            question = o;
        if (o[QStringLiteral("kind")].toString() == QStringLiteral("error"))
            errors << o[QStringLiteral("text")].toString();
    }
    EXPECT_EQ(question[QStringLiteral("text")].toString(),
              "The configured serial port is not valid. Please choose another port.");
    EXPECT_EQ(question[QStringLiteral("answer")].toString(), "Cancel");
    EXPECT_TRUE(errors.contains(QStringLiteral("Error - Unable to open the selected COM PORT 0")))
        << r.out.constData();
    EXPECT_EQ(r.exitCode, 4) << r.err.constData(); // the link could not be set up
}

} // namespace
