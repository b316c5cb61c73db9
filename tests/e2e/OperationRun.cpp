/*
 * Runs flashprog-cli once against a simulated card and collects what the run leaves behind.
 * RunOperation writes the setup's image as an Intel hex file, preloads and starts the simulator,
 * then runs the CLI on the simulator's slave path. When json is set, it parses stdout line by line
 * as JSON events. It then waits for the simulator and takes the simulator's flash and line log.
 * The TOperationRun accessors filter those events by their type field.
 */
#include "tests/e2e/OperationRun.h"

#include "tests/support/RunProcess.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempFiles.h"
#include "tools/HexWriter.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

std::vector<QJsonObject> TOperationRun::OfType(const QString& type) const {
    std::vector<QJsonObject> found;
    // Events keep their printed order, so callers can take back() as the latest of a type.
    for (const QJsonObject& e : events)
        if (e[QStringLiteral("type")].toString() == type)
            found.push_back(e);
    return found;
}

QStringList TOperationRun::Texts(const QString& type) const {
    QStringList texts;
    for (const QJsonObject& e : OfType(type))
        texts << e[QStringLiteral("text")].toString();
    return texts;
}

QJsonObject TOperationRun::Result() const {
    const auto results = OfType(QStringLiteral("result"));
    // An empty object when no result event was printed, for instance when json is off or the
    // simulator did not start.
    return results.empty() ? QJsonObject() : results.back();
}

TOperationRun RunOperation(const TOperationSetup& setup) {
    TOperationRun run;
    TTempFiles files;
    const QString hex = files.Write(QStringLiteral("firmware.hex"), WriteIntelHex(setup.file));
    TSimProcess sim;
    if (setup.chip)
        sim.Preload(*setup.chip);
    QStringList simArgs = setup.simArgs;
    if (!setup.lineTiming)
        simArgs << QStringLiteral("--no-line-timing") << QStringLiteral("--fast-busy");
    // If the simulator will not start, the run comes back with exitCode -1 and no events, flash or
    // log.
    if (!sim.Start(simArgs))
        return run;
    QStringList args{setup.command, hex, QStringLiteral("--port"), sim.SlavePath()};
    if (setup.json)
        args << QStringLiteral("--json");
    // The default baud is added only when the caller gives none, so --baud never appears twice.
    if (!setup.cliArgs.contains(QStringLiteral("--baud")))
        args << QStringLiteral("--baud") << QStringLiteral("38400");
    if (setup.answerYes)
        args << QStringLiteral("--yes");
    const TProcessResult r = RunProcess(QStringLiteral(FLASHPROG_CLI), args + setup.cliArgs, 120000);
    run.exitCode = r.exitCode;
    run.err = r.err;
    for (const QByteArray& line : r.out.split('\n')) {
        // Without json, stdout is not parsed and events stays empty; the empty piece after the
        // final newline is skipped.
        if (line.isEmpty() || !setup.json)
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        // A line that is not JSON fails the test but still adds an empty object, keeping one event
        // per line.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << "not JSON: " << line.constData();
        run.events.push_back(doc.object());
    }
    // Waits up to 20000 ms for the simulator to exit before its flash and log are read.
    sim.WaitForExit(20000);
    run.flash = sim.Flash();
    run.log = sim.Log();
    return run;
}

QByteArray ImageBytes(const ProgramImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.bytes.data()),
                      static_cast<qsizetype>(image.bytes.size()));
}
