/*
 * Simulates the base card as a TSimDevice. Until the slave is put into boot mode, it collects
 * framed requests and answers them from its settings. From then on it forwards every byte, time
 * tick and wake-up query to the TChipLoader. The settings are read through a reference on every
 * request, so the owner's current values apply.
 */
#include "sim/BaseCard.h"
#include "sim/ProtocolBytes.h"

namespace {

constexpr int kNameLength = 20;

} // namespace

TBaseCard::TBaseCard(TReplySink& sink, const TBaseCardSettings& settings, TChipLoader& slave)
    : sink_(sink), settings_(settings), slave_(slave) {}

void TBaseCard::OnByte(uint8_t byte, TSimTime at) {
    if (passThrough_) {
        slave_.OnByte(byte, at);
        return;
    }
    // Pass-through needs a successful prepare and a kAck byte arriving outside any frame. A kAck
    // inside a frame is just frame data, and without a prepare it goes to the frame collector.
    if (!frames_.Collecting() && byte == kAck && prepared_) {
        sink_.Reply("boot", QByteArray(1, static_cast<char>(kAck)));
        sink_.Note(QStringLiteral("slave in boot mode; bytes pass through"));
        passThrough_ = true;
        return;
    }
    TCommsPacketRec request;
    bool valid = false;
    if (!frames_.Take(byte, request, valid))
        return;
    if (!valid) {
        sink_.Note(QStringLiteral("request frame refused (bad frame or CRC)"));
        return;
    }
    Request(request);
}

void TBaseCard::OnTime(TSimTime now) {
    if (passThrough_)
        slave_.OnTime(now);
}

std::optional<TSimTime> TBaseCard::NextWakeup() const {
    return passThrough_ ? slave_.NextWakeup() : std::nullopt;
}

void TBaseCard::Request(const TCommsPacketRec& request) {
    const QByteArray& data = request.Payload; // the CRC's two bytes at its end
    // At least four payload bytes are needed: the request code, its argument and the two CRC
    // bytes.
    if (request.PacketType != kBaseRequest || data.size() < 2 + 2) {
        sink_.Note(
            QStringLiteral("request of type %1 ignored").arg(request.PacketType, 2, 16, QLatin1Char('0')));
        return;
    }
    const auto code = static_cast<uint8_t>(data[0]);
    const auto argument = static_cast<uint8_t>(data[1]);
    const auto value = static_cast<uint16_t>(request.Value);
    if (code == kInterrogate) {
        if (settings_.reply == TBaseCardSettings::C8) {
            sink_.Reply("interrogate",
                        BuildReplyPacket(kMoveOn, value, QByteArray(1, static_cast<char>(kInterrogate))));
            return;
        }
        // With reply None the list still comes back but claims no sub-systems; with C8 the reply
        // is a move-on packet carrying only the interrogate code.
        const int count = settings_.reply == TBaseCardSettings::None ? 0 : settings_.count;
        QByteArray payload;
        payload.append(static_cast<char>(kInterrogate));
        payload.append(static_cast<char>(argument)); // the product code asked about
        payload.append(static_cast<char>(settings_.firstNumber));
        payload.append(static_cast<char>(count));
        // pcbNo is sent low byte first, so 1052 (0x041C) gives 1C then 04. The name is cut or
        // padded with zero bytes to exactly 20.
        payload.append(static_cast<char>(settings_.pcbNo & 0xFF));
        payload.append(static_cast<char>((settings_.pcbNo >> 8) & 0xFF));
        payload.append(static_cast<char>(settings_.flags));
        payload.append(settings_.name.left(kNameLength).leftJustified(kNameLength, '\0'));
        sink_.Reply("interrogate", BuildReplyPacket(kSubSystemList, value, payload));
        return;
    }
    if (code == kPrepare) {
        uint8_t answer = kAck;
        // A sub-system is listed when the reply is C8, or when it is List and the argument falls
        // between firstNumber and firstNumber + count - 1. An uncommissioned card refuses before
        // this check counts.
        const bool listed =
            settings_.reply == TBaseCardSettings::C8 ||
            (argument >= settings_.firstNumber && argument < settings_.firstNumber + settings_.count &&
             settings_.reply == TBaseCardSettings::List);
        if (!settings_.commissioned)
            answer = kNotCommissioned;
        else if (!listed)
            answer = kUnknownSubSystem;
        // Any refusal clears prepared_, so only the latest prepare decides whether kAck opens
        // pass-through. The answer is sent after prepareMs.
        prepared_ = answer == kAck;
        sink_.Reply("prepare", QByteArray(1, static_cast<char>(answer)), milliseconds(settings_.prepareMs));
        return;
    }
    sink_.Note(QStringLiteral("request code %1 ignored").arg(code, 2, 16, QLatin1Char('0')));
}
