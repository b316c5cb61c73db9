// The loaded firmware file as the window and the command line program see it: the image, its
// product information and checksums, the ID code in use, and whether programming is offered.
#pragma once

#include "image/Compatibility.h"
#include "image/ProductInfo.h"
#include "image/ProgramImage.h"

#include <optional>
#include <string_view>

// Why info's calibration cannot be programmed where the firmware (its calibration area) and the
// product block (its copy) keep it, as the image is laid out; empty when it can.
QString CalibrationPlacementProblem(const ProgramImage& image, const ProductInfo& info);

// What a calibration repair did; a refusal may carry what the operator is to read about it.
struct [[nodiscard]] TRepairResult {
    bool done = false;
    TLoadMessages messages;
};

class TProgramFile {
public:
    ProgramImage image;
    ProductInfo fileInfo;
    uint32_t computedFileChecksum = 0;
    TIdCode imageIdCode{}; // kept until the next load of a non-sub-system image
    TIdCode idCodeInUse{};
    bool programmingActionsOn = false;
    bool pageVerify = false;
    // SHA-256 of the file's bytes as they were loaded, in hex; empty when nothing could be read.
    QString sha256;

    // Loads fileName ("bin" at the end: raw at 0x80000, else Intel HEX) and analyses it;
    // commandLineId, when given, replaces the image's ID code. The result holds what the
    // operator is to read: the loader's failure, the status report or the area errors.
    TLoadResult OpenProgramFile(const QString& fileName,
                                const std::optional<TIdCode>& commandLineId = std::nullopt);
    // The same open sequence for a file's contents already in memory; fileName still decides
    // HEX or raw.
    TLoadResult OpenProgramContents(const QString& fileName, std::string_view contents,
                                    const std::optional<TIdCode>& commandLineId = std::nullopt);
    bool LoadedCleanly() const { return image.status == lsOk && fileInfo.areaErrors == 0; }
    int UsedPages() const { return image.CountUsedPages(); }

    // Repairs make sense only for an image whose product block was found and whose skip
    // areas are sound; anything else must never become programmable by a repair.
    bool CanRepair() const;
    // Writes the computed file checksum into the image; false when the file cannot be repaired.
    // Programming is on afterwards when the calibration checksum is right too.
    bool FixChecksum();
    // Recomputes the calibration checksum and puts the calibration into the image; not done,
    // with the reason for the operator, when it cannot be programmed as the file is laid out.
    // Programming is on afterwards when the file checksum is right too.
    TRepairResult FixCalChecksum();
    // The operator accepted edited calibration data: it is repaired and placed like FixCalChecksum.
    TRepairResult ApplyCalibrationEdit(const ProductInfo& accepted);
    // The chip keeps its own calibration: it replaces the file's in the record and the image.
    void CarryChipCalibration(const ProductInfo& chipInfo);

private:
    TLoadResult AnalyseLoadedImage(const TLoadResult& loaded, const std::optional<TIdCode>& commandLineId);
    TRepairResult PlaceRepairedCalibration(const ProductInfo& calibration);
    void RefreshBlockCopy();
};
