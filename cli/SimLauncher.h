// Starts flashsim, the simulated card, for "--port sim": beside this program in the build
// tree (../sim/flashsim) or where $FLASHSIM says, holding the given flash, and hands back the
// pseudo-terminal it serves.
#pragma once

#include <memory>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "image/ProgramImage.h"

class TSimLauncher {
public:
    ~TSimLauncher(); // lets a simulator finish its session, then stops it
    // mode: "chip", "basecard" or "subsys"; flash: the card's flash at the start.
    bool Start(const QString& mode, const std::vector<uint8_t>& flash, QString& error);
    QString SlavePath() const { return slavePath_; }

private:
    static QString Program();

    QTemporaryDir dir_;
    QProcess process_;
    QString slavePath_;
};
