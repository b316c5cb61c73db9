/*
 * Runs one of the simulator's card models behind the fake port and drives the engine against it on
 * a skipped clock. Bytes the engine writes are recorded, timed on the line at the current baud and
 * handed to the card byte by byte at once. The card answers through Reply, where the line hook
 * shapes each reply and its pieces are queued with a due time behind the line's drain. Each Pump
 * releases the card's due timeouts, every due output-empty event and at most one queued piece.
 * TInProcessOperation pumps the card, processes Qt events and skips the clock by turn, until the
 * engine reports an end or the budget runs out.
 */
#include "tests/support/InProcessCard.h"

#include "operator/LoadReport.h"
#include "tests/support/ClockSkip.h"

#include <QCoreApplication>
#include <algorithm>

// With the busy times at zero, a run waits only for line time and for the delays the line hook
// adds.
TCardSetup::TCardSetup(TCardKind k) : kind(k) {
    chip.eraseMs = 0;
    chip.programMs = 0;
    baseCard.prepareMs = 0;
    subSystem.blockMs = 0;
    subSystem.flashMs = 0;
}

// card_ is declared after store_ and chip_, so it is destroyed before the objects it was handed by
// reference.
TInProcessCard::TInProcessCard(const TCardSetup& setup) : setup_(setup) {
    TReplySink& sink = *this;
    switch (setup_.kind) {
    case TCardKind::Chip:
        chip_ = std::make_unique<TChipLoader>(setup_.flash, sink, setup_.chip, false);
        break;
    case TCardKind::BaseCard:
        chip_ = std::make_unique<TChipLoader>(setup_.flash, sink, setup_.chip, true);
        card_ = std::make_unique<TBaseCard>(sink, setup_.baseCard, *chip_);
        break;
    case TCardKind::PacketSubSystem:
        store_ = std::make_unique<TSubSystemStore>(setup_.flash);
        card_ = std::make_unique<TPacketCard>(setup_.flash, *store_, sink, setup_.subSystem);
        break;
    case TCardKind::FixedSubSystem:
        store_ = std::make_unique<TSubSystemStore>(setup_.flash);
        card_ = std::make_unique<TFixedFrameCard>(*store_, sink, setup_.subSystem);
        break;
    }
}

TInProcessCard::~TInProcessCard() = default;

void TInProcessCard::PutString(const QByteArray& bytes) {
    if (!open)
        return;
    TFakePort::PutString(bytes);
    const TSimTime now = TSimClock::now();
    // Writes queue behind each other on the line: with the line busy until 10 ms, a write at 4 ms
    // that takes 2 ms of line time leaves it free at 12 ms, not 6 ms.
    lineFreeAt_ = std::max(now, lineFreeAt_) + std::chrono::nanoseconds(LineTimeNs(bytes.size(), Baud()));
    lineEvents_.push_back({now, true, bytes, lineFreeAt_});
    // A chip-only card has no card_, so its loader takes the bytes itself; every byte of one write
    // gets the same time.
    TSimDevice* device = card_ ? card_.get() : chip_.get();
    for (char b : bytes)
        device->OnByte(static_cast<uint8_t>(b), now);
}

void TInProcessCard::ArmOutputEmpty() {
    if (!open)
        return;
    ++armings;
    // Unlike the plain fake port, the event is due only once the line has drained, and Pump posts
    // it then.
    outputEmptyDue_.push_back(std::max(TSimClock::now(), lineFreeAt_));
}

void TInProcessCard::Reply(const char* kind, const QByteArray& bytes, milliseconds delay) {
    replies_ << QString::fromLatin1(kind);
    // The hook sees the reply's kind as just recorded; without a hook the whole reply is one piece
    // with no extra delay.
    const TLineDelivery delivery = line ? line(replies_.last(), bytes) : TLineDelivery{{bytes}};
    // The card answers once the request has reached it, that is once it has left the line.
    const TSimTime due = std::max(TSimClock::now(), lineFreeAt_) + delay + delivery.delay;
    // All pieces share one due time, yet Pump releases one per call, so each still arrives as its
    // own data event.
    for (const QByteArray& piece : delivery.pieces)
        pending_.push_back({due, piece});
    // The unplug entry has no bytes and sits after the pieces, so they are delivered before the
    // link fails.
    if (delivery.unplug)
        pending_.push_back({due, {}, true});
}

void TInProcessCard::Pump() {
    TSimDevice* device = card_ ? card_.get() : chip_.get();
    const TSimTime now = TSimClock::now();
    // The card's own timeouts run first, so a reply they produce is queued before the release
    // check below.
    if (const auto wake = device->NextWakeup(); wake && *wake <= now)
        device->OnTime(now);
    if (!open)
        outputEmptyDue_.clear(); // closing the port discards its output
    // Not-yet-due times keep their order at the front; the due ones at the back are posted as one
    // event carrying their count.
    const auto drained = std::stable_partition(outputEmptyDue_.begin(), outputEmptyDue_.end(),
                                               [now](TSimTime due) { return due > now; });
    if (drained != outputEmptyDue_.end()) {
        PostOutputEmpty(static_cast<int>(outputEmptyDue_.end() - drained));
        outputEmptyDue_.erase(drained, outputEmptyDue_.end());
    }
    if (pending_.empty() || pending_.front().due > now)
        return;
    const TPiece piece = pending_.front();
    pending_.pop_front();
    // The piece has already been popped, so it is dropped rather than held for a reopen.
    if (!open)
        return; // the port was closed: the bytes are lost with it
    if (piece.unplug) {
        // Nothing queued after an unplug reaches the engine.
        pending_.clear();
        Lose(QStringLiteral("the adapter was unplugged"));
    } else if (!piece.bytes.isEmpty()) {
        lineEvents_.push_back({now, false, piece.bytes, now});
        Inject(piece.bytes);
    }
}

TInProcessOperation::TInProcessOperation(const TCardSetup& setup, std::string_view hexText)
    : card(setup), comms(&card, nullptr), boot(file, comms, ui, ui) {
    // This connection lasts as long as the object, so it counts every end report, including any
    // beyond the one Run waits for.
    QObject::connect(&boot, &TBootLoader::OperationEnded, [this] { ++outcomesReported; });
    TellLoadMessages(file.OpenProgramContents(QStringLiteral("firmware.hex"), hexText).messages, ui);
    request.link.port.devicePath = QStringLiteral("in-process card");
    request.link.ignoreUsbPorts = true;
}

std::optional<TOperationOutcome> TInProcessOperation::Run(OperationKind kind, std::chrono::seconds budget) {
    std::optional<TOperationOutcome> outcome;
    // The lambda writes to a local, so it is disconnected before Run returns.
    const QMetaObject::Connection ended = QObject::connect(
        &boot, &TBootLoader::OperationEnded, [&outcome](TOperationOutcome how) { outcome = how; });
    boot.Run(kind, request);
    const TSimTime deadline = TSimClock::now() + budget;
    // The deadline is on the skipped clock: at the default turn of 5 ms, a 120 s budget ends after
    // at most 24000 turns.
    while (!outcome && TSimClock::now() < deadline)
        Turn();
    QObject::disconnect(ended);
    return outcome;
}

void TInProcessOperation::Turn() {
    // Pumping before processing events lets the engine handle a delivered piece in the same turn;
    // the skip comes last, so the next Pump sees the later time.
    card.Pump();
    QCoreApplication::processEvents();
    SkipMonotonicTime(turn);
}

void TInProcessOperation::Dwell(std::chrono::milliseconds span) {
    const TSimTime until = TSimClock::now() + span;
    while (TSimClock::now() < until)
        Turn();
}
