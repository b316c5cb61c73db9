// The seam between the main engine and the engine that flashes images of the sub-system
// layout: the operation start hands it the session, and the port's and the response timer's
// events go to it while such an image is loaded. The session reaches back through the host:
// the response timer, the status line and progress bar, the verdict on the connected card and
// the ways an operation ends.
#pragma once

#include "image/Compatibility.h"
#include "operator/OperatorQuestions.h"

#include <QString>
#include <cstdint>

class TSubSystemSession {
public:
    virtual ~TSubSystemSession() = default;
    // False when the image is too short for a session: nothing was sent or shown.
    virtual bool StartSession() = 0;
    virtual void OnDataAvailable(uint16_t count) = 0;
    // True when it has arranged another attempt; Step then repeats its request.
    virtual bool OnTimeout() = 0;
    virtual void Step() = 0;
    // The operation's outcome is decided: nothing more is sent, paused for or judged.
    virtual void Stop() = 0;
};

class TSubSystemHost {
public:
    virtual ~TSubSystemHost() = default;
    // The operation's port is open and its bytes are wanted.
    virtual bool PortReady() const = 0;
    // Timer1: its interval set to ms, then enabled; and stopped.
    virtual void StartResponseTimer(int ms) = 0;
    virtual void StopResponseTimer() = 0;
    virtual QString StatusText() const = 0;
    virtual void SetStatusText(const QString& text) = 0;
    virtual int ProgressPosition() const = 0;
    virtual int ProgressMaximum() const = 0;
    virtual void SetProgress(int position, int maximum) = 0;
    // The card took another block of the firmware.
    virtual void BlockTaken() = 0;
    virtual OperationKind Operation() const = 0;
    // Judges the card's product information against the file's, asking the operator where
    // needed. True: the session goes on writing. Otherwise the operation has ended (a read
    // that showed the card, a refusal, a link lost while a question was open).
    virtual bool ProceedWithCard(const TPage& chipPage) = 0;
    virtual void FinishOperation(TMessageKind kind, const QString& text, bool restore) = 0;
    virtual void CompleteRead() = 0;
    // Ends the operation as a missing reply does ("FAILED"), with text as the error message.
    virtual void FailOperation(const QString& text) = 0;
};
