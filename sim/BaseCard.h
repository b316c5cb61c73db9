// The panel's base card in front of a sub-system's microcontroller: it answers the framed
// interrogation and prepare requests, puts the slave into boot mode on 0x06, and from then on
// passes every byte through to the slave's boot loader.
#pragma once

#include "sim/CardPackets.h"
#include "sim/ChipLoader.h"

struct TBaseCardSettings {
    enum Reply { List, C8, None };
    Reply reply = List;
    int firstNumber = 1;
    int count = 1;
    int pcbNo = 0;
    int flags = 0;
    QByteArray name = "Sub-system";
    bool commissioned = true;
    int prepareMs = 300; // the base card readying the slave
};

class TBaseCard : public TSimDevice {
public:
    TBaseCard(TReplySink& sink, const TBaseCardSettings& settings, TChipLoader& slave);

    void OnByte(uint8_t byte, TSimTime at) override;
    void OnTime(TSimTime now) override;
    std::optional<TSimTime> NextWakeup() const override;

private:
    void Request(const TCommsPacketRec& request);

    TReplySink& sink_;
    const TBaseCardSettings& settings_;
    TChipLoader& slave_;
    TRequestFrames frames_;
    bool prepared_ = false;
    bool passThrough_ = false;
};
