// The simulator's command line.
#pragma once

#include "sim/BaseCard.h"
#include "sim/ChipLoader.h"
#include "sim/Faults.h"
#include "sim/SubSystemCard.h"

#include <QString>
#include <QStringList>

enum class TSimMode { Chip, BaseCard, SubSystem };
enum class TSubProtocol { Packet, Fixed, None };

struct TSimOptions {
    TSimMode mode = TSimMode::Chip;
    TSubProtocol protocol = TSubProtocol::Packet;
    QString link;
    QString dump;
    QString preload;
    QString log;
    double timeoutSeconds = 0; // 0: no limit
    bool lineTiming = true;
    TChipSettings chip;
    TBaseCardSettings baseCard;
    TSubSystemSettings subSystem;
    TFaultOptions faults;
};

// False when the program should stop: exitCode 0 after --help or --version, 2 for a bad command line
// (message already printed).
bool ParseSimOptions(const QStringList& arguments, TSimOptions& options, int& exitCode);
