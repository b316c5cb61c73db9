// Starts flashsim, the simulated card, for the port "sim" of both front ends: beside the
// running program (../sim/flashsim in the build tree, or the same folder once installed) or
// where $FLASHSIM says, holding the given flash, and hands back the pseudo-terminal it serves.
// One launcher serves one operation, as the simulator serves one session.
#pragma once

#include "comms/ConnectionSetup.h"
#include "image/ProgramImage.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

// The card that fits a file: "subsys" for a sub-system image, "basecard" for a file programmed
// through the base card (program mode 1 or 2), else "chip".
QString SimCardMode(MemoryLayout layout, uint8_t programMode);

class TSimLauncher : public QObject {
    Q_OBJECT
public:
    explicit TSimLauncher(QObject* parent = nullptr);
    ~TSimLauncher() override; // lets a simulator finish its session, then stops it

    // mode: "chip", "basecard" or "subsys"; flash: the card's flash at the start; arguments:
    // more flashsim options. Does not wait: Ready follows from the event loop, Failed from
    // there or at once.
    void Start(const QString& mode, const std::vector<uint8_t>& flash, const QStringList& arguments = {});
    // Start, waiting for the outcome (for a program without a window).
    bool StartAndWait(const QString& mode, const std::vector<uint8_t>& flash, QString& error);
    QString SlavePath() const { return slavePath_; }
    // Without waiting: lets the session end by itself, stops the simulator if it has not within
    // a few seconds, and then deletes the launcher.
    void Dismiss();

signals:
    void Ready(const QString& slavePath);
    void Failed(const QString& error);

private:
    static QString Program();
    void ReadReadyLine();
    void Fail(const QString& error);

    enum class TStage { Idle, Starting, Running, Failed };
    TStage stage_ = TStage::Idle;
    QTemporaryDir dir_;
    QProcess process_;
    QString slavePath_;
    QString error_;
};
