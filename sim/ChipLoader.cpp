/*
 * Simulates a chip's serial boot loader as a TSimDevice over a shared TSimFlash. Bytes are first
 * counted for the sync, then read as a command byte followed by its parameter bytes, and Execute
 * runs the command once needed_ is met, replying through the sink. An ID check must succeed before
 * any command that reads, programs or erases the flash. An erase takes simulated time: bytes
 * arriving meanwhile are held and replayed from OnTime, which NextWakeup schedules. Faults in the
 * settings inject busy status reads, wrong check data, and program or erase errors.
 */
#include "sim/ChipLoader.h"

#include "sim/ProtocolBytes.h"
#include "subsystem/Crc_CCITT.h"

#include <algorithm>

namespace {

constexpr int kSyncZeros = 16;
constexpr uint8_t kReady = 0x80;
constexpr uint8_t kEraseError = 0x20;
constexpr uint8_t kProgramError = 0x10;
constexpr uint8_t kIdVerified = 0x0C;
constexpr uint8_t kIdRefused = 0x04;
constexpr int kAddressMask = kImageSize - 1; // the chip's 20-bit address bus

// Parameter bytes after each command byte; the ID check's grow with its length byte.
int ParameterCount(uint8_t command) {
    switch (command) {
    case kReadPage:
        return 2;
    case kProgramPage:
        return 2 + kPageSize;
    case kEraseAll:
        return 1;
    case kIdCheck:
        return 4;
    default:
        return 0;
    }
}

int BaudOfCommand(uint8_t command) {
    static constexpr int rates[] = {9600, 19200, 38400, 57600};
    // Indexes the rate table by the command's distance from kBaud9600, so only the baud commands
    // handled in Execute may be passed here.
    return rates[command - kBaud9600];
}

} // namespace

TChipLoader::TChipLoader(TSimFlash& flash, TReplySink& sink, const TChipSettings& settings, bool synced)
    : flash_(flash), sink_(sink), settings_(settings), synced_(synced) {}

void TChipLoader::OnByte(uint8_t byte, TSimTime at) {
    // An erase occupies the loader: what comes meanwhile waits in the UART until it is done.
    if (erasing_) {
        held_.emplace_back(byte, at);
        return;
    }
    Take(byte, at);
}

// Nothing happens until a running erase is due. Then the held bytes are replayed in order, each
// timed no earlier than the end of the erase. Replay stops if one of them starts another erase,
// leaving the rest held.
void TChipLoader::OnTime(TSimTime now) {
    if (!erasing_ || now < busyUntil_)
        return;
    FinishErase();
    while (!held_.empty() && !erasing_) {
        const auto [byte, at] = held_.front();
        held_.pop_front();
        Take(byte, std::max(at, busyUntil_));
    }
}

// Only a running erase asks the simulation to call OnTime again, at the moment the erase ends.
std::optional<TSimTime> TChipLoader::NextWakeup() const {
    if (erasing_)
        return busyUntil_;
    return std::nullopt;
}

void TChipLoader::Take(uint8_t byte, TSimTime at) {
    if (!synced_) {
        // Sixteen zeros let the loader find the bit rate; then 0xB0 confirms it.
        if (byte == kBaud9600 && zeros_ >= kSyncZeros) {
            synced_ = true;
            ChangeSpeed(byte);
        } else {
            zeros_ = byte == kSync ? zeros_ + 1 : 0;
        }
        return;
    }
    // needed_ at zero means no command is open, so this byte is the next command.
    if (needed_ == 0) {
        Start(byte, at);
        return;
    }
    params_.append(static_cast<char>(byte));
    // For an ID check with length byte 7, needed_ grows from 4 to 11, so the command runs after
    // seven more bytes; a length of 0 runs it at once.
    if (command_ == kIdCheck && params_.size() == 4)
        needed_ += static_cast<uint8_t>(params_[3]); // the ID code's length byte
    if (params_.size() == needed_)
        Execute(at);
}

void TChipLoader::Start(uint8_t command, TSimTime at) {
    command_ = command;
    params_.clear();
    needed_ = ParameterCount(command);
    if (needed_ == 0)
        Execute(at);
}

void TChipLoader::Execute(TSimTime at) {
    const uint8_t command = command_;
    // needed_ is cleared before anything else, so the next byte starts a new command even when
    // this one is refused below.
    needed_ = 0;
    const bool guarded =
        command == kReadPage || command == kProgramPage || command == kEraseAll || command == kReadCheckData;
    // idBits_ holds the last ID check's result. Reads, programming, erase and check data therefore
    // stay locked until a check succeeds, and lock again after a refused one.
    if (guarded && idBits_ != kIdVerified) {
        sink_.Note(
            QStringLiteral("command %1 ignored: ID code not verified").arg(command, 2, 16, QLatin1Char('0')));
        return;
    }
    switch (command) {
    case kBaud9600:
    case kBaud9600 + 1:
    case kBaud9600 + 2:
    case kBaud57600:
        ChangeSpeed(command);
        break;
    case kReadVersion:
        sink_.Reply("version", settings_.version.leftJustified(8, ' ', true));
        break;
    case kIdCheck:
        CheckId();
        break;
    case kReadStatus:
        ReadStatus(at);
        break;
    case kReadPage: {
        const int address = PageAddress();
        sink_.Reply("read", QByteArray(reinterpret_cast<const char*>(flash_.data() + address), kPageSize));
        break;
    }
    case kProgramPage:
        ProgramPage(at);
        break;
    case kEraseAll:
        // Without the confirm byte, the erase command is dropped silently.
        if (static_cast<uint8_t>(params_[0]) == kEraseConfirm)
            StartErase(at);
        break;
    case kReadCheckData:
        // While mismatches remain, each read returns the complement of the page's CRC instead of
        // the CRC itself; both go out low byte first.
        if (mismatchLeft_ > 0) {
            --mismatchLeft_;
            const auto wrong = static_cast<uint16_t>(~checkData_);
            sink_.Reply("check", Bytes({wrong & 0xFF, wrong >> 8}));
        } else {
            sink_.Reply("check", Bytes({checkData_ & 0xFF, checkData_ >> 8}));
        }
        break;
    default:
        break; // not a command of this loader: ignored, as the chip does
    }
}

void TChipLoader::ChangeSpeed(uint8_t command) {
    // The echo still leaves at the old speed; the loader listens at the new one afterwards.
    sink_.Reply(echoed_ ? "baud" : "sync", QByteArray(1, static_cast<char>(command)));
    echoed_ = true;
    sink_.SetSpeed(BaudOfCommand(command));
}

// The two parameter bytes are address bits 8 to 15 and 16 to 23, so a page always starts on a
// 256-byte boundary; for example, 0x12 and 0x0F give 0x0F1200.
int TChipLoader::PageAddress() const {
    const auto a8 = static_cast<uint8_t>(params_[0]);
    const auto a16 = static_cast<uint8_t>(params_[1]);
    return ((a16 << 16) | (a8 << 8)) & kAddressMask;
}

void TChipLoader::CheckId() {
    // The ID check's address comes in three bytes, low byte first.
    const int address = (static_cast<uint8_t>(params_[0]) | static_cast<uint8_t>(params_[1]) << 8 |
                         static_cast<uint8_t>(params_[2]) << 16) &
                        kAddressMask;
    const QByteArray given = params_.mid(4);
    TIdCode expected{};
    if (settings_.idCode) {
        expected = *settings_.idCode;
    } else {
        // Without a configured code, the expected bytes are read from the flash page holding the
        // address, at the fixed offsets within that page.
        const int vectorPage = address & ~(kPageSize - 1);
        for (int i = 0; i < kIdCodeLength; ++i)
            expected[i] = flash_[static_cast<size_t>(vectorPage + kIdCodeOffsets[i])];
    }
    // A match needs the address's low byte to equal the first offset, exactly kIdCodeLength given
    // bytes, and all of those bytes equal to the expected ones.
    const bool match = (address & 0xFF) == kIdCodeOffsets[0] && given.size() == kIdCodeLength &&
                       std::equal(expected.begin(), expected.end(), given.begin(),
                                  [](uint8_t e, char g) { return e == static_cast<uint8_t>(g); });
    idBits_ = match ? kIdVerified : kIdRefused;
    sink_.Note(match ? QStringLiteral("ID code verified")
                     : QStringLiteral("ID code refused (%1 given, %2 expected at %3)")
                           .arg(QString::fromLatin1(given.toHex(' ').toUpper()),
                                QString::fromLatin1(
                                    QByteArray(reinterpret_cast<const char*>(expected.data()), kIdCodeLength)
                                        .toHex(' ')
                                        .toUpper()))
                           .arg(address, 5, 16, QLatin1Char('0')));
}

void TChipLoader::ReadStatus(TSimTime at) {
    // The reply is the status byte, then the ID bits. Error bits stay set until the next program
    // or erase, and ready shows once at reaches busyUntil_.
    uint8_t srd = errorBits_;
    if (at >= busyUntil_)
        srd |= kReady;
    // A pending busy fault forces not-ready for this many reads, even after the real busy time has
    // passed.
    if (busyLeft_ > 0) {
        --busyLeft_;
        srd &= static_cast<uint8_t>(~kReady);
    }
    sink_.Reply("status", Bytes({srd, idBits_}));
}

// An erase fault target applies only to erases, and a page target only to programming. A negative
// page means the first page programmed since construction, marked by pagesProgrammed_ being 1.
int TChipLoader::CountFor(int count, const TOperationTarget& target, int page, bool erase) const {
    if (erase)
        return target.erase ? count : 0;
    if (target.erase)
        return 0;
    const bool hit = target.page < 0 ? pagesProgrammed_ == 1 : target.page == page;
    return hit ? count : 0;
}

void TChipLoader::ProgramPage(TSimTime at) {
    const int address = PageAddress();
    const QByteArray data = params_.mid(2);
    // The page is counted before CountFor runs, so the first page gives 1.
    ++pagesProgrammed_;
    errorBits_ = 0;
    checkData_ = 0;
    // The check data is the CRC of the data sent, computed even when the page then fails.
    for (char c : data)
        UpdateCrc(checkData_, static_cast<uint8_t>(c));
    const TChipFaults& faults = settings_.faults;
    busyLeft_ = CountFor(faults.busyCount, faults.busyTarget, address, false);
    mismatchLeft_ = CountFor(faults.mismatchCount, faults.mismatchTarget, address, false);
    busyUntil_ = at + milliseconds(settings_.programMs);
    // A programming fault page leaves the flash untouched and sets only the error bit. Otherwise
    // each byte is ANDed in, so a cell holding 0xF0 programmed with 0x3C becomes 0x30.
    if (address == faults.programErrorPage) {
        errorBits_ = kProgramError;
        sink_.Note(QStringLiteral("page %1: program error").arg(address, 5, 16, QLatin1Char('0')));
        return;
    }
    // Flash cells can only be cleared by programming; only an erase sets them again.
    for (int i = 0; i < kPageSize; ++i)
        flash_[static_cast<size_t>(address + i)] &= static_cast<uint8_t>(data[i]);
}

void TChipLoader::StartErase(TSimTime at) {
    errorBits_ = 0;
    erasing_ = true;
    // Incoming bytes are held from now until busyUntil_, and any pending mismatch faults are
    // cleared.
    busyUntil_ = at + milliseconds(settings_.eraseMs);
    busyLeft_ = CountFor(settings_.faults.busyCount, settings_.faults.busyTarget, -1, true);
    mismatchLeft_ = 0;
    sink_.Note(QStringLiteral("erase all started"));
}

void TChipLoader::FinishErase() {
    erasing_ = false;
    // A failed erase leaves the flash as it was and reports the failure only through the status
    // error bit.
    if (settings_.faults.eraseError) {
        errorBits_ = kEraseError;
        sink_.Note(QStringLiteral("erase failed"));
        return;
    }
    // A successful erase sets every byte to 0xFF, which is the only way bits return to 1.
    std::fill(flash_.begin(), flash_.end(), uint8_t{0xFF});
    sink_.Note(QStringLiteral("erase all done"));
}
