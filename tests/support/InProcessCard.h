// The simulator's card models played inside the test process behind a fake port, and the
// engine run against them on a skipped clock. What the engine writes reaches the card at
// once, but the port keeps line time: a reply and the output-empty event come only once the
// bytes written so far would have left at the line's speed. Each reply the card gives passes
// a hook that decides what the line makes of it (split, corrupted, framed by stray bytes,
// lost, late, or the cable pulled) before the engine reads it.
// Unit tests and the fuzz targets use it where a flashsim process per case would be too slow.
#pragma once

#include "bootloader/BootLoader.h"
#include "comms/SerialUsbComms.h"
#include "image/ProgramFile.h"
#include "sim/BaseCard.h"
#include "sim/ChipLoader.h"
#include "sim/SubSystemCard.h"
#include "tests/support/CommsFakes.h"
#include "tests/support/ScriptedOperatorUi.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class TCardKind { Chip, BaseCard, PacketSubSystem, FixedSubSystem };

// The card's settings; its busy times start at 0 here.
struct TCardSetup {
    explicit TCardSetup(TCardKind k = TCardKind::Chip);

    TCardKind kind;
    TSimFlash flash = BlankFlash();
    TChipSettings chip;
    TBaseCardSettings baseCard;
    TSubSystemSettings subSystem;
};

// What the line makes of one reply: each piece arrives in a data event of its own (no piece
// at all is silence), late by delay; with unplug the port fails once the pieces are through.
struct TLineDelivery {
    std::vector<QByteArray> pieces;
    bool unplug = false;
    std::chrono::milliseconds delay{0};
};

class TInProcessCard : public TFakePort, private TReplySink {
public:
    explicit TInProcessCard(const TCardSetup& setup);
    ~TInProcessCard() override;

    // The kind of reply ("status", "block", ...) and its bytes; unset: delivered unchanged.
    std::function<TLineDelivery(const QString& kind, const QByteArray& reply)> line;

    void PutString(const QByteArray& bytes) override;
    void ArmOutputEmpty() override;
    // One turn: the card's busy times that are over, then the next piece and the output-empty
    // events that are due.
    void Pump();
    bool Idle() const { return pending_.empty(); }
    const TSimFlash& Flash() const { return setup_.flash; }
    // The kinds of the replies the card gave, in order.
    const QStringList& Replies() const { return replies_; }

    // The line with its times: each write, when its last byte has left, and each delivery.
    struct TLineEvent {
        TSimTime at;
        bool fromHost;
        QByteArray bytes;
        TSimTime leftAt; // a write's last byte off the line; a delivery's own time
    };
    const std::vector<TLineEvent>& LineEvents() const { return lineEvents_; }

private:
    struct TPiece {
        TSimTime due;
        QByteArray bytes;
        bool unplug = false;
    };

    void Reply(const char* kind, const QByteArray& bytes, milliseconds delay) override;
    void SetSpeed(int) override {}
    void Note(const QString&) override {}

    TCardSetup setup_;
    std::unique_ptr<TSubSystemStore> store_;
    std::unique_ptr<TChipLoader> chip_;
    std::unique_ptr<TSimDevice> card_;
    std::deque<TPiece> pending_;
    QStringList replies_;
    std::vector<TLineEvent> lineEvents_;
    TSimTime lineFreeAt_{};
    std::vector<TSimTime> outputEmptyDue_;
};

// One chip or sub-system operation of the engine against an in-process card, with the
// scripted operator, run to its end on the skipped clock.
class TInProcessOperation {
public:
    // hexText: the firmware file's contents.
    TInProcessOperation(const TCardSetup& card, std::string_view hexText);

    TScriptedOperatorUi ui;
    TProgramFile file;
    TInProcessCard card;
    TSerialUsbComms comms;
    TBootLoader boot;
    // The link to the card in-process, and the operator's options.
    TOperationRequest request;

    // None when the engine had not ended after budget of clock time: it hangs.
    std::optional<TOperationOutcome> Run(OperationKind kind,
                                         std::chrono::seconds budget = std::chrono::seconds(120));
    // The card and the event loop run on for span of clock time, as they do behind a modal box
    // of the window: called from ui.whileOpen, the operator takes that long to answer.
    void Dwell(std::chrono::milliseconds span);

    // How often the engine reported the end of an operation.
    int outcomesReported = 0;
    // How far the clock moves each turn of the run.
    std::chrono::microseconds turn{5000};

private:
    void Turn();
};
