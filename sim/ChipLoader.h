// The microcontroller's serial boot loader: synchronisation, speed change, version, ID check,
// status register, page read, erase all, page program and check data.
#pragma once

#include "image/ProgramImage.h"
#include "sim/Faults.h"
#include "sim/SimDevice.h"
#include "sim/SimFlash.h"

#include <deque>
#include <optional>

struct TChipSettings {
    int eraseMs = 1500;
    int programMs = 8;
    std::optional<TIdCode> idCode; // none: the code the flash holds at the ID code addresses
    QByteArray version = "VER.1.00";
    TChipFaults faults;
};

class TChipLoader : public TSimDevice {
public:
    // synced: the loader already runs at baud (behind the base card); otherwise it waits for
    // the synchronisation bytes at 9600 bit/s.
    TChipLoader(TSimFlash& flash, TReplySink& sink, const TChipSettings& settings, bool synced);

    void OnByte(uint8_t byte, TSimTime at) override;
    void OnTime(TSimTime now) override;
    std::optional<TSimTime> NextWakeup() const override;

private:
    void Take(uint8_t byte, TSimTime at);
    void Start(uint8_t command, TSimTime at);
    void Execute(TSimTime at);
    void ChangeSpeed(uint8_t command);
    void CheckId();
    void ReadStatus(TSimTime at);
    void ProgramPage(TSimTime at);
    void StartErase(TSimTime at);
    void FinishErase();
    // Fault counts that follow an operation: a count for the target, none for any other.
    int CountFor(int count, const TOperationTarget& target, int page, bool erase) const;
    int PageAddress() const;

    TSimFlash& flash_;
    TReplySink& sink_;
    const TChipSettings& settings_;
    bool synced_;
    int zeros_ = 0;
    bool echoed_ = false;

    uint8_t command_ = 0;
    QByteArray params_;
    int needed_ = 0;

    uint8_t errorBits_ = 0; // program, erase errors of the last operation
    uint8_t idBits_ = 0;    // 0x0C verified, 0x04 refused, 0 not checked
    TSimTime busyUntil_{};
    bool erasing_ = false;
    std::deque<std::pair<uint8_t, TSimTime>> held_; // bytes that came during the erase
    uint16_t checkData_ = 0;
    int pagesProgrammed_ = 0;
    int busyLeft_ = 0;
    int mismatchLeft_ = 0;
};
