// A sub-system card as its two wire protocols see it: the packet protocol (type 0x78 requests,
// 0x79 replies, 100-byte blocks) and the fixed-frame protocol (FD 31 .. FD 39 frames behind
// a password, 180-byte blocks of swapped byte pairs).
#pragma once

#include "sim/CardPackets.h"
#include "sim/SimDevice.h"
#include "sim/SubSystemStore.h"

struct TSubSystemSettings {
    int dilSwitch = 0;
    QByteArray password; // five bytes; empty: any password is taken
    int blockMs = 20;    // writing one received block
    int flashMs = 800;   // rewriting the program
};

class TPacketCard : public TSimDevice {
public:
    TPacketCard(TSimFlash& flash, TSubSystemStore& store, TReplySink& sink,
                const TSubSystemSettings& settings);
    void OnByte(uint8_t byte, TSimTime at) override;

private:
    void Request(const TCommsPacketRec& request);

    TSimFlash& flash_;
    TSubSystemStore& store_;
    TReplySink& sink_;
    const TSubSystemSettings& settings_;
    TRequestFrames frames_;
};

class TFixedFrameCard : public TSimDevice {
public:
    TFixedFrameCard(TSubSystemStore& store, TReplySink& sink, const TSubSystemSettings& settings);
    void OnByte(uint8_t byte, TSimTime at) override;

private:
    void Frame(const QByteArray& frame);

    TSubSystemStore& store_;
    TReplySink& sink_;
    const TSubSystemSettings& settings_;
    QByteArray frame_;      // unstuffed, from FD 31 on
    bool marker_ = false;   // the last byte was an FD
    bool unlocked_ = false; // the password was taken
};
