/*
 * Runs one simulator session in a single thread. The constructor builds the pty, log, line and the
 * card for the chosen mode; Open creates the pty, the link and the log; Run then loops until an
 * end condition. Each pass reads the master, feeds every byte that has arrived to the card at that
 * byte's own time, fires due card timers and transmits. It then sleeps in ppoll until the next
 * line event, card wakeup, deadline or input. The session is also the card's reply sink, so
 * replies pass through the faults and onto the line, timed from now_.
 */
#include "sim/Session.h"

#include <csignal>
#include <poll.h>

namespace {

// The signal handler sets this and Run reads it; volatile sig_atomic_t is the type a handler may
// write and the loop may read.
volatile sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
    stopRequested = 1;
}

// SIGINT and SIGTERM are held back except while the loop waits, so that a stop request can
// never slip in between checking the flag and going to sleep.
sigset_t BlockStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t stop;
    sigset_t previous;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // The mask from before the blocking is returned; ppoll installs it only while it waits, so a
    // stop signal arrives only inside ppoll and the next pass sees the flag.
    sigprocmask(SIG_BLOCK, &stop, &previous);
    return previous;
}

timespec ToTimespec(TSimClock::duration d) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    // A duration of 1.5 s gives {1, 500000000}.
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// A closed slave makes the master report a hang-up at once; the loop then checks back this often.
constexpr milliseconds kClosedPortPoll(10);

} // namespace

// Member order matters: start_ is set before now_ and log_ take it, and pty_ and log_ are declared
// before line_, which is built from them.
TSession::TSession(const TSimOptions& options, TSimFlash& flash)
    : options_(options), flash_(flash), start_(TSimClock::now()), now_(start_), log_(start_),
      line_(pty_, log_, options.lineTiming, InitialSpeed()), faults_(options.faults) {
    // Chip mode has only the boot loader. Base card mode puts the base card in front of a boot
    // loader that it drives. Sub-system mode has a store and the card of the chosen protocol, or
    // no card for protocol none.
    switch (options.mode) {
    case TSimMode::Chip:
        chip_ = std::make_unique<TChipLoader>(flash_, *this, options.chip, false);
        break;
    case TSimMode::BaseCard:
        chip_ = std::make_unique<TChipLoader>(flash_, *this, options.chip, true);
        card_ = std::make_unique<TBaseCard>(*this, options.baseCard, *chip_);
        break;
    case TSimMode::SubSystem:
        store_ = std::make_unique<TSubSystemStore>(flash_);
        if (options.protocol == TSubProtocol::Packet)
            card_ = std::make_unique<TPacketCard>(flash_, *store_, *this, options.subSystem);
        else if (options.protocol == TSubProtocol::Fixed)
            card_ = std::make_unique<TFixedFrameCard>(*store_, *this, options.subSystem);
        break;
    }
}

TSession::~TSession() = default;

// The starting UART speed of each mode: 9600 for chip, 38400 for base card and 57600 for
// sub-system.
int TSession::InitialSpeed() const {
    switch (options_.mode) {
    case TSimMode::Chip:
        return 9600;
    case TSimMode::BaseCard:
        return 38400;
    case TSimMode::SubSystem:
        break;
    }
    return 57600;
}

bool TSession::Open(QString& error) {
    if (!pty_.Open(InitialSpeed(), error))
        return false;
    if (!options_.link.isEmpty() && !pty_.MakeLink(options_.link, error))
        return false;
    if (!options_.log.isEmpty() && !log_.Open(options_.log, error))
        return false;
    // Logged with start_ as its time, so the entry prints as 0.000000.
    log_.Note(start_, QStringLiteral("card listening at %1 on %2").arg(InitialSpeed()).arg(pty_.SlavePath()));
    return true;
}

// While bytes are fed, now_ is the arrival time of the byte being handled, so a delay counts from
// that byte and not from when the loop woke.
void TSession::Reply(const char* kind, const QByteArray& bytes, milliseconds delay) {
    const TReplyPlan plan = faults_.Plan(QString::fromLatin1(kind), bytes);
    for (const QString& note : plan.notes)
        log_.Note(now_, note);
    const TSimTime at = now_ + delay;
    // An unplug is queued at the reply's time, ahead of any pieces the plan still holds.
    if (plan.unplug)
        line_.SendUnplug(at);
    for (const TReplyPiece& piece : plan.pieces)
        line_.Send(piece.bytes, at, milliseconds(piece.gapMs));
}

void TSession::SetSpeed(int baud) {
    line_.SetSpeed(baud, now_);
}

void TSession::Note(const QString& text) {
    log_.Note(now_, text);
}

TSimExit TSession::Run() {
    const sigset_t waitMask = BlockStopSignals();
    const TSimTime deadline = options_.timeoutSeconds > 0
                                  ? start_ + std::chrono::duration_cast<TSimClock::duration>(
                                                 std::chrono::duration<double>(options_.timeoutSeconds))
                                  : TSimTime::max();
    // Uses the base or sub-system card when there is one, else the boot loader; in sub-system mode
    // with protocol none both are null and nothing answers.
    TSimDevice* card = card_ ? card_.get() : chip_.get();
    for (;;) {
        const TSimTime now = TSimClock::now();
        // Receive reports false while the slave is closed.
        const bool portOpen = line_.Receive(now);
        uint8_t byte = 0;
        TSimTime at;
        while (line_.NextByte(now, byte, at)) {
            now_ = at;
            if (card)
                card->OnByte(byte, at);
        }
        // Timers and transmission run at the wall-clock time of this pass, not at the last byte's
        // time.
        now_ = now;
        if (card) {
            const auto wake = card->NextWakeup();
            if (wake && *wake <= now)
                card->OnTime(now);
        }
        line_.Transmit(now);

        if (line_.Unplugged())
            return seSessionEnded;
        // A closed port ends the session only once there has been traffic, so the hang-up reported
        // before the program first opens the slave is waited out.
        if (!portOpen && line_.HadTraffic()) {
            log_.Note(now, QStringLiteral("the program closed the port"));
            return seSessionEnded;
        }
        if (stopRequested) {
            log_.Note(now, QStringLiteral("stopped"));
            return seStopped;
        }
        if (now >= deadline) {
            log_.Note(now, QStringLiteral("time-out"));
            return seTimeout;
        }
        TSimTime until = deadline;
        if (const auto next = line_.NextEvent())
            until = std::min(until, *next);
        if (card)
            if (const auto wake = card->NextWakeup())
                until = std::min(until, *wake);
        // Closed (or not yet opened, on kernels that report that as a hang-up too): wait for
        // the program to open it.
        if (!portOpen)
            until = std::min(until, now + kClosedPortPoll);
        // POLLOUT is requested only while output is blocked; otherwise a writable master would
        // wake the loop at once.
        pollfd fd{pty_.Handle(), static_cast<short>(POLLIN | (line_.OutputBlocked() ? POLLOUT : 0)), 0};
        const bool noLimit = until == TSimTime::max();
        // A time already past is clamped to zero so ppoll returns at once; with no limit, a null
        // timeout waits for input or a signal.
        const timespec timeout =
            noLimit ? timespec{} : ToTimespec(std::max(until - now, TSimClock::duration::zero()));
        // With the port closed, no descriptor is polled and ppoll only sleeps, for at most
        // kClosedPortPoll.
        ppoll(portOpen ? &fd : nullptr, portOpen ? 1 : 0, noLimit ? nullptr : &timeout, &waitMask);
    }
}
