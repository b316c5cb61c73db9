// One session of the simulated card: the pty, the line, the card of the chosen mode and the
// faults, run in a single loop until the program closes the port, the cable is pulled, the
// time-out passes or the simulator is stopped.
#pragma once

#include "sim/Line.h"
#include "sim/LineLog.h"
#include "sim/Pty.h"
#include "sim/SimOptions.h"
#include "sim/SubSystemStore.h"

#include <memory>

// Exit codes of the simulator.
enum TSimExit { seSessionEnded = 0, seError = 1, seUsage = 2, seTimeout = 3, seStopped = 4 };

class TSession : public TReplySink {
public:
    TSession(const TSimOptions& options, TSimFlash& flash);
    ~TSession() override;

    // Creates the pty (and the link and log); false with error set.
    bool Open(QString& error);
    QString SlavePath() const { return pty_.SlavePath(); }
    TSimExit Run();

    void Reply(const char* kind, const QByteArray& bytes, milliseconds delay) override;
    void SetSpeed(int baud) override;
    void Note(const QString& text) override;

private:
    int InitialSpeed() const;

    const TSimOptions& options_;
    TSimFlash& flash_;
    TSimTime start_;
    TSimTime now_;
    TPty pty_;
    TLineLog log_;
    TLine line_;
    TReplyFaults faults_;
    std::unique_ptr<TSubSystemStore> store_;
    std::unique_ptr<TChipLoader> chip_;
    std::unique_ptr<TSimDevice> card_; // the card the line talks to; none answers nothing
};
